// Cores for the threads that work beside a page's own.
//
// Beside a busy job at the weakest priority, Linux's balancer may leave two
// of a page's threads on one core and the job alone on the other for a
// second and more: two threads spinning beside a `nice -n 19` loop on two
// cores got 0.73 of a core each, and a helper recognizer that loads in
// 70 ms, lowered to take what the page's thread leaves, took 420 to 970 ms
// where it shared that thread's core. Kept each on a core of its own, the
// two threads got all of theirs. So each thread beside the page's is kept
// on a core other than the one the page's thread ran on when the page
// began; the page's thread itself is left free to move, and a job at the
// same priority on a helper's core is moved by the balancer as it would be.
#pragma once

#include <utility>
#include <vector>

namespace pellora::system {

class CorePlacement {
 public:
  // Places nothing: keep_this_thread_beside does nothing.
  CorePlacement() = default;

  // The cores the process may run on (its affinity mask), the one the
  // calling thread runs on first and the rest after it in turn (so that
  // the helpers of pages begun on different cores start on different
  // ones); nothing placed where the mask or the core cannot be read.
  [[nodiscard]] static CorePlacement around_this_thread() noexcept;

  // Keeps the calling thread, from now on, on the core of the nth thread
  // beside the page's (n from 1): the nth core after the page thread's,
  // round the others again where there are fewer (never the page
  // thread's). Nothing changes where nothing is placed, there is a single
  // core, or the affinity cannot be set. Threads the caller starts
  // afterwards inherit its core.
  void keep_this_thread_beside(int n) const noexcept;

  // The cores, the page thread's first (empty where nothing is placed).
  [[nodiscard]] const std::vector<int>& cores() const noexcept { return cores_; }

 private:
  explicit CorePlacement(std::vector<int> cores) : cores_(std::move(cores)) {}

  std::vector<int> cores_;
};

}  // namespace pellora::system
