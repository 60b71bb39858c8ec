// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of selvane-sweep: the sweep's settings, what to print and
// write, and the virtual bench's settings for --bench. Pure; main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "values/scales.h"

namespace selvane {

inline constexpr const char* kSweepCommand = "selvane-sweep";

// The virtual bench's device under test, meter errors and an unplug.
struct TBenchOptions {
  std::string device = "through";              // through, demo, rc, rlc, att20
  double deviceHz = 0;                         // the RC corner or RLC centre; 0: the bench's default
  double q = 2;                                // the RLC band-pass's Q
  double gainErrorLow = 0, gainErrorHigh = 0;  // relative, at 10 Hz and 15 MHz
  double offsetErrorLowDb = 0, offsetErrorHighDb = 0;
  double noiseCounts = 0;
  std::string unplug;     // "", "generator" or "meter"
  int unplugAtPoint = 0;  // the sweep point (of the last sweep) at which it goes
};

struct TSweepOptions {
  double startHz = kLowestFreq, stopHz = kHighestFreq;
  int seconds = 10;
  double levelVrms = 1;
  bool probe = false;
  bool reOutput = false;
  std::string compPath, limitsPath, outPath;
  int repeat = 1;
  std::vector<double> atHz;
  bool json = false;
  bool bench = false;
  TBenchOptions benchOptions;
};

// What the command line asks for: a sweep, or text to print and an exit.
struct TSweepCommandLine {
  std::optional<TSweepOptions> options;  // set: run
  std::string out;                       // --help or --version text (exit 0)
  std::string error;                     // one line, without the program's name (exit 2)
};

TSweepCommandLine ParseSweepCommandLine(const std::vector<std::string_view>& args);

// The usage text of --help.
std::string SweepUsageText();

}  // namespace selvane
