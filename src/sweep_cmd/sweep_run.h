// SPDX-License-Identifier: GPL-3.0-or-later
// selvane-sweep's run: the guards, the main form with its engine, tick,
// sweep and HID controller exactly as the window drives them, the sweep the
// options ask for, the trace table written atomically and the report. Main
// thread (the window thread's role); the engine's ticks run on the timer's
// thread.
#pragma once

#include <ctime>
#include <functional>
#include <ostream>
#include <string>

#include "engine/periodic_timer.h"
#include "link/hid.h"
#include "sweep_cmd/command_loop.h"
#include "sweep_cmd/sweep_bench.h"
#include "sweep_cmd/sweep_options.h"

namespace selvane {

inline constexpr int kSweepDone = 0;
inline constexpr int kSweepFail = 1;
inline constexpr int kSweepCouldNotMeasure = 2;
// A signal that stops the run: 128 + its number (130 SIGINT, 129 SIGHUP,
// 143 SIGTERM), as the shell reports a process it ended.
inline constexpr int kSweepSignalled = 128;
inline constexpr int kSweepInterrupted = kSweepSignalled + 2;

struct TSweepHost {
  ICommandLoop& loop;
  ITimer& timer;
  // The instruments' bus; with `bench`, the bench's own.
  IHidBus& bus;
  ISweepBench* bench = nullptr;
  std::ostream& out;
  std::ostream& err;
  // Polled by the main loop: the signal that asks the run to stop (SIGINT
  // for Ctrl+C, SIGHUP, SIGTERM), 0 while none came.
  std::function<int()> interrupted = {};
  // Percent of the sweep and the time left on `err` (a terminal).
  bool progress = false;
  // Where the guards' names live; only tests choose another.
  std::string guardNamespace = {};
  // The table's date line.
  std::function<std::string()> date = {};
  // Without a bench: how often the device list is read when udev's monitor
  // cannot be used (ms).
  int rescanMs = 400;
};

// Settings must have been read (ReadConfig) before. Returns the exit status.
int RunSweepCommand(const TSweepOptions& o, TSweepHost& host);

}  // namespace selvane
