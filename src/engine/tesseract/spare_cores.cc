#include "engine/tesseract/spare_cores.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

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

}  // namespace

SpareCoreMeter::SpareCoreMeter() noexcept
    : start_(read_ticks()),
      process_seconds_(seconds_on(CLOCK_PROCESS_CPUTIME_ID)),
      wall_seconds_(seconds_on(CLOCK_MONOTONIC)) {}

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
  return Ticks{idle + iowait, user + nice + system + idle + iowait + irq + softirq + steal};
}

std::optional<double> SpareCoreMeter::idle_cores() const noexcept {
  const std::optional<Ticks> now = read_ticks();
  if (!start_ || !now || now->total < start_->total + kMinTicks) return std::nullopt;
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (online < 1 || now->idle < start_->idle) return std::nullopt;
  const double idle_share = static_cast<double>(now->idle - start_->idle) /
                            static_cast<double>(now->total - start_->total);
  return idle_share * static_cast<double>(online);
}

std::optional<double> SpareCoreMeter::spare_cores() const noexcept {
  const std::optional<double> idle = idle_cores();
  const double wall = seconds_on(CLOCK_MONOTONIC) - wall_seconds_;
  if (!idle || wall <= 0) return std::nullopt;
  // Cores this process kept busy, the meter's own thread at most one.
  const double ours = (seconds_on(CLOCK_PROCESS_CPUTIME_ID) - process_seconds_) / wall;
  return std::max(0.0, *idle + ours - 1.0);
}

}  // namespace pellora::apple
