// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_ports/wait_ms.h"

#include <chrono>

namespace selvane {

namespace {

// The wait polls whichever environment is installed: it notes a start count, then pumps and
// compares until the difference reaches the request. Until another is installed, a steady clock
// that pumps nothing serves, so the loop spins.
class SteadyWaitEnv final : public IWaitEnv {
 public:
  uint32_t TickCount() override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count());
  }
  void ProcessMessages() override {}
};

SteadyWaitEnv g_steady;
IWaitEnv* g_env = &g_steady;

}  // namespace

void SetWaitEnv(IWaitEnv* env) { g_env = env ? env : &g_steady; }

void WaitMs(int32_t ms) {
  // Bound once, so a message that installs another environment cannot mix two clocks within one
  // wait.
  IWaitEnv& env = *g_env;
  const uint32_t start = env.TickCount();
  // Unsigned difference modulo 2^32: a wrap of the counter changes nothing.
  do {
    env.ProcessMessages();
  } while (static_cast<int64_t>(static_cast<uint32_t>(env.TickCount() - start)) < ms);
}

}  // namespace selvane
