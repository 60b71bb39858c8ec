// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting for another thread in the threaded tests. The condition is looked
// at in a short busy loop first (the other thread, running on a core of its
// own, usually gets there within microseconds), then between short sleeps
// up to a generous limit. No yield: on a loaded machine a yield may hand the
// core to a busy process for a whole time slice, again and again, while a
// sleep lets a descheduled partner run and a short look costs no slice.
// Called on any test thread.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace selvane::test {

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// True once `done` holds; false when `limit` passed first (a hang, not a slow
// machine: the limit is far beyond any wait that works).
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(60000)) {
  for (int look = 0; look < 4000; ++look) {  // some tens of microseconds
    if (done()) return true;
    CpuRelax();
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}

}  // namespace selvane::test
