// SPDX-License-Identifier: GPL-3.0-or-later
// A delay that keeps the window alive: it pumps pending messages until the
// time is up. Window thread only (it dispatches messages).
#pragma once

#include <cstdint>

namespace selvane {

// What WaitMs needs of the system: a 32-bit millisecond counter that may wrap,
// and a way to process all pending messages once. The program installs Qt's
// event processing; tests install virtual time.
class IWaitEnv {
 public:
  virtual ~IWaitEnv() = default;
  virtual uint32_t TickCount() = 0;
  virtual void ProcessMessages() = 0;
};

// Installs the environment WaitMs uses (process-wide); nullptr restores the
// default, which reads a steady clock and processes nothing.
void SetWaitEnv(IWaitEnv* env);

// Returns after at least ms milliseconds; messages are processed at least
// once, also for ms <= 0.
void WaitMs(int32_t ms);

}  // namespace selvane
