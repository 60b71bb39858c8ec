// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt side of the process: the application object, the Qt boxes and the
// message pump for WaitMs, and the windows with their message loop. The entry
// reaches Qt only through this. Window thread (the process's main thread).
#pragma once

#include <memory>

#include "link/hid.h"

namespace selvane {

class IDialogs;

class TQtProgram {
 public:
  // Creates the application (argc/argv go to Qt only; the entry has already
  // checked them and handled its own) and installs the Qt message pump for WaitMs.
  TQtProgram(int& argc, char** argv);
  ~TQtProgram();
  TQtProgram(const TQtProgram&) = delete;
  TQtProgram& operator=(const TQtProgram&) = delete;

  IDialogs& Dialogs();
  // The instruments are looked for on `bus` instead of through hidapi (the
  // bench's virtual instruments); `subscribe` tells the window when the bus's
  // devices change. Before RunWindows; the bus outlives it.
  void UseBus(IHidBus& bus, THidChangeSubscribe subscribe);
  // Sets the title, creates the main window, the About box and the
  // calibration dialog, and runs the loop until the main window closes. The
  // HID controller lives for the whole loop and outlives the engine's timer.
  void RunWindows();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace selvane
