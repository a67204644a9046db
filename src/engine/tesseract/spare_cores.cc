#include "engine/tesseract/spare_cores.h"

#include <dirent.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pellora::apple {
namespace {

// Fewer ticks than this (of all cores together; a tick is 10 ms of one
// core) tell too little to go by.
constexpr std::uint64_t kMinTicks = 10;

// The time on clock, in seconds; 0 when it cannot be read.
double seconds_on(clockid_t clock) noexcept {
  timespec now{};
  if (clock_gettime(clock, &now) != 0) return 0;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Whether work counted in /proc/stat's nice column runs at a lower
// priority than the calling thread: the column holds the time of every
// thread whose nice value is above the default, which for a thread that
// is itself above it may be work of its own priority.
bool nice_work_is_lower() noexcept {
  errno = 0;
  const int own = getpriority(PRIO_PROCESS, 0);  // the calling thread's
  return errno == 0 && own <= 0;
}

}  // namespace

double lower_thread_seconds() noexcept {
  errno = 0;
  const int own = getpriority(PRIO_PROCESS, 0);  // the calling thread's
  if (errno != 0) return 0;
  const long ticks_per_second = sysconf(_SC_CLK_TCK);
  if (ticks_per_second <= 0) return 0;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return 0;
  unsigned long long ticks = 0;
  while (const dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    char path[sizeof "/proc/self/task//stat" + sizeof task->d_name];
    std::snprintf(path, sizeof path, "/proc/self/task/%s/stat", task->d_name);
    std::FILE* stat = std::fopen(path, "r");
    if (stat == nullptr) continue;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    if (!read) continue;
    // The thread's name, in parentheses, may hold anything; the fields
    // after it are its state, then numbers: user and system time the 12th
    // and 13th field after the name, the nice value the 17th.
    const char* after_name = std::strrchr(line, ')');
    if (after_name == nullptr) continue;
    unsigned long long user = 0;
    unsigned long long system = 0;
    long long nice = 0;
    if (std::sscanf(after_name + 1,
                    " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %*d %*d %*d %lld",
                    &user, &system, &nice) != 3) {
      continue;
    }
    if (nice > own) ticks += user + system;
  }
  closedir(tasks);
  return static_cast<double>(ticks) / static_cast<double>(ticks_per_second);
}

double spare_cores_beside_one(const CoreUse& use) noexcept {
  const double others_lower = std::max(0.0, use.lower_priority - use.own_lower_priority);
  return std::max(0.0, use.idle + others_lower + use.process - 1.0);
}

SpareCoreMeter::SpareCoreMeter() noexcept
    : start_(read_ticks()),
      process_seconds_(seconds_on(CLOCK_PROCESS_CPUTIME_ID)),
      lower_thread_seconds_(lower_thread_seconds()),
      wall_seconds_(seconds_on(CLOCK_MONOTONIC)) {}

std::optional<double> recent_load() noexcept {
  std::FILE* loadavg = std::fopen("/proc/loadavg", "r");
  if (loadavg == nullptr) return std::nullopt;
  double load = 0;
  const int read = std::fscanf(loadavg, "%lf", &load);
  std::fclose(loadavg);
  if (read != 1 || load < 0) return std::nullopt;
  return load;
}

std::optional<double> spare_cores_by_load() noexcept {
  const std::optional<double> load = recent_load();
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (!load || online < 1) return std::nullopt;
  return std::max(0.0, static_cast<double>(online) - 1 - *load);
}

std::optional<SpareCoreMeter::Ticks> SpareCoreMeter::read_ticks() noexcept {
  std::FILE* stat = std::fopen("/proc/stat", "r");
  if (stat == nullptr) return std::nullopt;
  // The first line sums all cores: user nice system idle iowait irq
  // softirq steal, in ticks.
  unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0,
                     steal = 0;
  const int read = std::fscanf(stat, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &user, &nice,
                               &system, &idle, &iowait, &irq, &softirq, &steal);
  std::fclose(stat);
  if (read < 4) return std::nullopt;
  return Ticks{idle + iowait, nice, user + nice + system + idle + iowait + irq + softirq + steal};
}

std::optional<double> SpareCoreMeter::idle_cores() const noexcept {
  const std::optional<Ticks> now = read_ticks();
  if (!now) return std::nullopt;
  return cores_since_start(*now, &Ticks::idle);
}

std::optional<double> SpareCoreMeter::cores_since_start(const Ticks& now,
                                                        std::uint64_t Ticks::*column) const noexcept {
  if (!start_ || now.total < start_->total + kMinTicks) return std::nullopt;
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (online < 1 || now.*column < (*start_).*column) return std::nullopt;
  const double share = static_cast<double>(now.*column - (*start_).*column) /
                       static_cast<double>(now.total - start_->total);
  return share * static_cast<double>(online);
}

std::optional<double> SpareCoreMeter::spare_cores() const noexcept {
  const std::optional<Ticks> now = read_ticks();
  if (!now) return std::nullopt;
  const std::optional<double> idle = cores_since_start(*now, &Ticks::idle);
  const double wall = seconds_on(CLOCK_MONOTONIC) - wall_seconds_;
  if (!idle || wall <= 0) return std::nullopt;
  const std::optional<double> nice = cores_since_start(*now, &Ticks::nice);
  const double lower_priority = nice && nice_work_is_lower() ? *nice : 0.0;
  const double process = (seconds_on(CLOCK_PROCESS_CPUTIME_ID) - process_seconds_) / wall;
  const double own_lower =
      std::max(0.0, lower_thread_seconds() - lower_thread_seconds_) / wall;
  return spare_cores_beside_one({*idle, lower_priority, process, own_lower});
}

}  // namespace pellora::apple
