// SPDX-License-Identifier: GPL-3.0-or-later
// A second-order band-pass fitted to the points around a trace's peak
// through what the sweep and the meter path do to a true response
// (sweep_model.h): top level, centre frequency f0 and Q, so the figures are
// the device's own, not the smoothed trace's. The band-pass alone: its f0,
// bandwidth and Q are what Peak reports, and its skirts (20 dB a decade)
// are what a series RLC, an LC tank or an active band-pass shows near its
// top; a low-pass or high-pass has one crossing and no centre to fit.
// Pure; the window thread after a sweep, the sweep command's main thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "graph/ch_buffer.h"
#include "graph/fra_screen.h"
#include "graph/trace_points.h"

namespace selvane {

// The meter's noise, rms counts per sample, that the uncertainties assume
// at least (the residuals raise them where the trace is noisier).
inline constexpr double kMeterNoiseCounts = 1.5;
// The fit takes the points within this much of the trace's top.
inline constexpr double kFitDepthDb = 20;
// The fewest points it needs there.
inline constexpr size_t kFitMinPoints = 7;

struct TResonanceFit {
  bool ok = false;
  std::string why;                      // without a result: what is wrong with the trace, plainly
  bool throughMeter = false;            // the model included the meter path
  double topDb = 0;                     // the resonance's top, dB
  double f0 = 0, bandwidth = 0, q = 0;  // Hz, Hz, and f0 / bandwidth
  // Uncertainties, relative (fractions): twice the standard deviation from
  // the meter's noise or the residuals, whichever is larger; f0's with one
  // generator step added.
  double f0Error = 0, bandwidthError = 0, qError = 0;
  double topError = 0;
  // The meter did not say its timing: the uncertainties include the whole
  // range of lags it may have.
  bool timingAssumed = false;         // the top's, dB (twice the standard deviation)
  double residualDb = 0;              // rms of the residuals
  size_t firstPoint = 0, points = 0;  // the points fitted
  int evaluations = 0;                // sums of the model over them it took
};

// Fits the trace's levels (dB) whose points lie where `span` says, measured
// with the meter's reports as `seen` says (through the meter path only).
TResonanceFit FitResonance(const std::vector<double>& levelsDb, const TTraceSpan& span, const TMeterSeen& seen,
                           double noiseCounts = kMeterNoiseCounts);
// The same for a trace as it is stored (read once); an incomplete trace has
// no peak.
TResonanceFit FitResonance(const TChArray& data, const TTraceSpan& span, const TMeterSeen& seen);

// The fitted band-pass's true response at f Hz, dB.
double FittedLevelDb(const TResonanceFit& fit, double f);

// `count` points of the true response from `fLow` to `fHigh` Hz, evenly on
// the log axis, for drawing over the trace (bounded by count, not by the
// range).
std::vector<TCurvePoint> FittedCurve(const TResonanceFit& fit, double fLow, double fHigh, size_t count);

}  // namespace selvane
