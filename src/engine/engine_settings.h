// SPDX-License-Identifier: GPL-3.0-or-later
// What the engine reads of the window's controls, as one value. The window
// thread publishes it after each change of a control (TEngine::PublishControls,
// and every request of the window publishes it first); the tick takes one
// copy of it per section and never reads a control.
#pragma once

namespace selvane {

struct TEngineSettings {
  bool run = false;          // Run down
  bool pause = false;        // Pause down
  bool probe = false;        // "Probe 10:1" down
  int levelCode = 0;         // the output slider, 0..255
  int sweepSeconds = 10;     // the sweep time slider, s
  bool compOn = false;       // the frequency compensation's "On" down
  bool singleSweep = false;  // "Single" down
  bool basicOff = false;     // "&Basic compensation off" checked
};

}  // namespace selvane
