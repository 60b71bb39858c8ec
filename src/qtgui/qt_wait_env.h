// SPDX-License-Identifier: GPL-3.0-or-later
// WaitMs on the real system: a steady millisecond counter and Qt's event
// processing. Window thread only.
#pragma once

#include "window_ports/wait_ms.h"

namespace selvane {

class TQtWaitEnv final : public IWaitEnv {
 public:
  uint32_t TickCount() override;
  void ProcessMessages() override;
};

}  // namespace selvane
