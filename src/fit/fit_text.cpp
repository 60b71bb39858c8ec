// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/fit_text.h"

#include <algorithm>
#include <cmath>

#include "graph/peak_text.h"
#include "values/value_texts.h"

namespace selvane {

namespace {

// v (> 0) rounded up to one significant digit; `slack` of that digit is
// forgiven, so a product that only just passes a digit is not pushed up.
double UpOneDigit(double v, double slack) {
  const double place = std::pow(10.0, std::floor(std::log10(v)));
  return std::ceil(v / place - slack) * place;
}

}  // namespace

double ShownRelative(double relative) { return UpOneDigit(std::clamp(relative * 100, 1e-6, 1e6), 1e-9) / 100; }

double ShownAbsolute(double x, double relative) {
  // 0.2 % of 4.996 is 0.009992: the 0.01 that the percentage stands for.
  return UpOneDigit(std::fabs(x) * ShownRelative(relative), 0.01);
}

std::string UncertaintyText(double relative) {
  const double up = ShownRelative(relative) * 100;
  // Rounding up may reach the next power of ten: 0.0999 is 0.1, not 0.10.
  const int decimals = static_cast<int>(std::max(0.0, -std::floor(std::log10(up) + 1e-9)));
  return "\xC2\xB1" + Fixed(up, 17, decimals) + " %";
}

std::string FitText(const TResonanceFit& fit) {
  if (!fit.ok) return "";
  return "Fit: f0 = " + FreqDigitsText(fit.f0, ShownAbsolute(fit.f0, fit.f0Error)) + " " +
         UncertaintyText(fit.f0Error) +
         "  BW = " + FreqDigitsText(fit.bandwidth, ShownAbsolute(fit.bandwidth, fit.bandwidthError)) + " " +
         UncertaintyText(fit.bandwidthError) + "  Q = " + DigitsText(fit.q, ShownAbsolute(fit.q, fit.qError)) + " " +
         UncertaintyText(fit.qError);
}

TPeakLines PeakLines(const TPeakResult& r, const TResonanceFit& fit) {
  TPeakLines l{FitText(fit), PeakText(r), PeakNote(r)};
  if (fit.ok) {
    // The fit's figures are the ones Peak reads; trusted crossings stand
    // beside them as a check, untrusted ones say so.
    l.text = (l.note.empty() ? "-3 dB crossings, a cross-check: " : "-3 dB crossings: ") + l.text;
    if (!l.note.empty()) l.note = "Crossings not used. " + l.note;
    if (fit.timingAssumed) l.note = std::string(kTimingAssumedText) + (l.note.empty() ? "" : "  " + l.note);
  } else if (r.centreFreq && !fit.why.empty()) {
    // Both crossings, so a fit was to be had: say why there is none. Where
    // the crossings' note says what to change, the fit's own advice (its
    // sentences after the first) would only say it again, differently.
    const size_t end = fit.why.find(". ");
    const std::string why = l.note.empty() || end == std::string::npos ? fit.why : fit.why.substr(0, end + 1);
    l.note = why + (l.note.empty() ? "" : "  " + l.note);
  }
  return l;
}

}  // namespace selvane
