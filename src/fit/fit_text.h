// SPDX-License-Identifier: GPL-3.0-or-later
// Peak's readout with the resonance fit: the fitted figures with their
// uncertainties first, the -3 dB crossings' figures beside them, and the
// note that says what was used and why. Pure; window thread and the sweep
// command's main thread.
#pragma once

#include <string>

#include "fit/resonance_fit.h"
#include "graph/peak_finder.h"

namespace selvane {

// A relative uncertainty as a percentage of one significant digit, rounded
// up, so it never claims more than is known: "±0.03 %".
std::string UncertaintyText(double relative);
// The relative uncertainty as UncertaintyText shows it (rounded up), and
// what that is of x, rounded up to one significant digit: the figure's
// digits and the sweep command's uncertainties follow this, not the
// unrounded value, so digits and "±" never disagree.
double ShownRelative(double relative);
double ShownAbsolute(double x, double relative);
// "Fit: f0 = ... ±... %  BW = ... ±... %  Q = ... ±... %", each figure with
// its last digit the first uncertain one; empty without a result.
std::string FitText(const TResonanceFit& fit);

// The note beside a fit whose meter did not say its report timing.
inline constexpr const char* kTimingAssumedText = "Meter timing assumed: the fit's uncertainties span its range.";

struct TPeakLines {
  std::string fit;   // the fitted figures; empty when the fit gave none
  std::string text;  // the crossings' figures, labelled so beside a fit
  std::string note;  // why a figure is not used or not trusted; empty when all are
};
TPeakLines PeakLines(const TPeakResult& crossings, const TResonanceFit& fit);

}  // namespace selvane
