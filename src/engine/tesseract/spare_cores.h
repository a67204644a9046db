// How many cores a page may be read on: those the process may run on, and
// of them those the rest of the machine leaves idle.
//
// A host that runs as many helpers as there are cores gains nothing from
// a helper spreading its page over more threads: they only take turns
// with the other helpers' threads, and each extra thread costs a
// recognizer's loading. So a helper reads on more than one thread only
// when it sees cores that other processes left alone (idle, or working on
// its own recognizer's loading) while it prepares the page.
#pragma once

#include <cstdint>
#include <optional>

namespace pellora::apple {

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
  // one of the thread that made the meter: those that stood idle and
  // those its other threads worked on (a recognizer loading ahead of the
  // page takes a core that is spare, not another process's). 0 when other
  // processes kept every other core busy; nothing when idle_cores() is.
  [[nodiscard]] std::optional<double> spare_cores() const noexcept;

 private:
  struct Ticks {
    std::uint64_t idle = 0;
    std::uint64_t total = 0;
  };
  [[nodiscard]] static std::optional<Ticks> read_ticks() noexcept;

  std::optional<Ticks> start_;
  // This process's processor time and the time on the steady clock, in
  // seconds, when the meter was made.
  double process_seconds_ = 0;
  double wall_seconds_ = 0;
};

}  // namespace pellora::apple
