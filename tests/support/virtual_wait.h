// SPDX-License-Identifier: GPL-3.0-or-later
// Virtual time for WaitMs: every pass of message processing is one 50 ms
// engine tick of the form fixture, after which the window runs what the tick
// posted. Installed for the life of the object.
#pragma once

#include <cstdint>
#include <functional>

#include "support/form_fixture.h"
#include "window_ports/wait_ms.h"

namespace selvane::test {

class TVirtualWait : public IWaitEnv {
 public:
  explicit TVirtualWait(TFormFixture& f) : f_(f) { SetWaitEnv(this); }
  ~TVirtualWait() override { SetWaitEnv(nullptr); }
  TVirtualWait(const TVirtualWait&) = delete;
  TVirtualWait& operator=(const TVirtualWait&) = delete;

  uint32_t TickCount() override { return now; }
  void ProcessMessages() override {
    now += 50;
    f_.Tick();
    if (onPass) onPass(now);
  }

  uint32_t now = 0;
  // Runs after each pass with the virtual time in ms: a test presses Cancel
  // or unplugs an instrument here.
  std::function<void(uint32_t)> onPass;

 private:
  TFormFixture& f_;
};

}  // namespace selvane::test
