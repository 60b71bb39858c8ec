// SPDX-License-Identifier: GPL-3.0-or-later
// What the sweep command prints on stdout once the trace is written: lines of
// text for people, or one JSON object for scripts. Pure; main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fit/resonance_fit.h"
#include "graph/limit_mask.h"
#include "graph/peak_finder.h"
#include "sweep_cmd/sweep_options.h"

namespace selvane {

struct TSweepReport {
  TSweepOptions options;
  // The trace's own sweep: first and last point's generator frequency (Hz),
  // points, the output as set (Vrms).
  double startHz = 0, stopHz = 0;
  size_t points = 0;
  double outputVrms = 0;
  const char* levelReference = "";
  TPeakResult peak;
  double peakDb = 0;  // the maximum, in the level reference
  TResonanceFit fit;  // its top in the level reference
  struct TAt {
    double hz = 0;
    std::optional<double> db;  // none outside the trace
  };
  std::vector<TAt> at;
  std::optional<TMaskVerdict> mask;
};

// "Peak ...", the line of Peak's readout, a level per --at frequency and the
// mask's verdict; each line ends with a newline.
std::string SweepReportText(const TSweepReport& r);

// One object, on one line: settings, peak, at, mask, result.
std::string SweepReportJson(const TSweepReport& r);

}  // namespace selvane
