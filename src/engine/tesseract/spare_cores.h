// How many cores a page may be read on: those the process may run on, and
// of them those the rest of the machine leaves idle.
//
// A host that runs as many helpers as there are cores gains nothing from
// a helper spreading its page over more threads: they only take turns
// with the other helpers' threads, and each extra thread costs a
// recognizer's loading. So a helper reads on more than one thread only
// when it sees cores standing idle while it prepares the page.
#pragma once

#include <cstdint>
#include <optional>

namespace pellora::apple {

// The cores this process may run on (its affinity mask); at least 1.
[[nodiscard]] int usable_cores() noexcept;

// Idle time of the machine's cores since the meter was made.
class SpareCoreMeter {
 public:
  // Starts measuring now.
  SpareCoreMeter() noexcept;

  // How many cores, on average, stood idle since the meter was made (0 to
  // the number of cores online); nothing when it cannot be told (no
  // /proc/stat, or too short a time has passed to measure).
  [[nodiscard]] std::optional<double> idle_cores() const noexcept;

 private:
  struct Ticks {
    std::uint64_t idle = 0;
    std::uint64_t total = 0;
  };
  [[nodiscard]] static std::optional<Ticks> read_ticks() noexcept;

  std::optional<Ticks> start_;
};

}  // namespace pellora::apple
