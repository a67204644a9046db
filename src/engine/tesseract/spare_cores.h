// How many cores a page may be read on: those the process may run on, and
// of them those the rest of the machine leaves idle.
//
// A host that runs as many helpers as there are cores gains nothing from
// a helper spreading its page over more threads: they only take turns
// with the other helpers' threads, and each extra thread costs a
// recognizer's loading. So a helper reads on more than one thread only
// when it sees cores that other processes left alone (idle, or working on
// its own recognizer's loading) while it prepares the page.
//
// Work at a lower priority than the helper's own (a batch job run with
// `nice`) leaves its core to the helper too: the kernel hands a thread of
// normal priority almost all of a core it shares with such work.
#pragma once

#include <cstdint>
#include <optional>

namespace pellora::apple {

// What a meter saw of the machine's cores, each an average over the time
// measured, in cores.
struct CoreUse {
  // Cores that stood idle.
  double idle = 0;
  // Cores busy with work at a lower priority than the process's own (0
  // when that cannot be told apart from work at its own priority). May
  // include the process's own threads that run at a lower priority.
  double lower_priority = 0;
  // Cores the process itself kept busy, all its threads together.
  double process = 0;
  // The part of process that its threads at a lower priority took (also
  // counted in lower_priority).
  double own_lower_priority = 0;
};

// How many cores a process could have had beside one thread of its own:
// those idle, those taken by other processes' work of lower priority, and
// those its other threads worked on. Its own threads' time at a lower
// priority is counted once. Never below 0.
[[nodiscard]] double spare_cores_beside_one(const CoreUse& use) noexcept;

// The processor time, in seconds, that the process's threads running at a
// lower priority than the calling thread have taken so far: those still
// running, since a finished thread's time is no longer told apart. Its
// loading recognizers and other background threads are lowered
// (thread_priority.h); the threads that prepare the page are not. 0 when
// /proc cannot be read.
[[nodiscard]] double lower_thread_seconds() noexcept;

// The machine's load over the last minute (/proc/loadavg's first
// figure): the threads running or ready to, on average; nothing when it
// cannot be read. For a page that cannot wait for a SpareCoreMeter to
// tell.
[[nodiscard]] std::optional<double> recent_load() noexcept;

// The cores that the machine's load over the last minute (recent_load)
// leaves beside the caller's thread: those online, less the load and the
// caller's own; never below 0. Nothing when the load cannot be read.
[[nodiscard]] std::optional<double> spare_cores_by_load() noexcept;

// The cores other processes left since the meter was made.
class SpareCoreMeter {
 public:
  // Starts measuring now.
  SpareCoreMeter() noexcept;

  // How many cores, on average, stood idle since the meter was made (0 to
  // the number of cores online); nothing when it cannot be told (no
  // /proc/stat, or too short a time has passed to measure).
  [[nodiscard]] std::optional<double> idle_cores() const noexcept;

  // How many cores, on average, this process could have had beside the
  // one of the thread that made the meter (spare_cores_beside_one): those
  // that stood idle, those busy with work at a lower priority (a thread
  // of the meter's priority, not itself at a lower one, is told that
  // apart) and those its other threads worked on (a recognizer loading
  // ahead of the page takes a core that is spare, not another
  // process's). 0 when other processes kept every other core busy at the
  // same priority or a higher one; nothing when idle_cores() is.
  [[nodiscard]] std::optional<double> spare_cores() const noexcept;

 private:
  struct Ticks {
    std::uint64_t idle = 0;
    // Time of processes at a lower priority than the default ("nice").
    std::uint64_t nice = 0;
    std::uint64_t total = 0;
  };
  [[nodiscard]] static std::optional<Ticks> read_ticks() noexcept;
  // The cores, on average, whose time went to column between the start
  // and now; nothing when too little time passed or the counts went back.
  [[nodiscard]] std::optional<double> cores_since_start(const Ticks& now,
                                                        std::uint64_t Ticks::*column) const noexcept;

  std::optional<Ticks> start_;
  // This process's processor time, that of its threads at a lower
  // priority than the meter's maker, and the time on the steady clock, in
  // seconds, when the meter was made.
  double process_seconds_ = 0;
  double lower_thread_seconds_ = 0;
  double wall_seconds_ = 0;
};

}  // namespace pellora::apple
