// Work that a page needs later, kept out of the way of the work it waits on.
#pragma once

namespace pellora::system {

// Lowers the calling thread's scheduling priority (its nice value, by
// kBackgroundNiceness, at most to the weakest there is), for the rest of
// the thread's life. For threads whose result is wanted well after they
// start (a helper recognizer loading while the layout is analysed, which
// joins the reading whenever it is ready; the ruled lines, wanted once the
// lines are read): where they share a core with the thread the page's
// reading waits on, that thread goes first, and they take the time it
// leaves. Only the calling thread changes, and it cannot take the priority
// back; threads it starts afterwards inherit it. Does nothing where the
// priority cannot be read or set.
void lower_this_thread_priority() noexcept;

inline constexpr int kBackgroundNiceness = 10;

}  // namespace pellora::system
