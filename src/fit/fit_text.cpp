// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/fit_text.h"

#include <algorithm>
#include <cmath>

#include "graph/peak_text.h"
#include "values/value_texts.h"

namespace selvane {

std::string UncertaintyText(double relative) {
  const double p = std::clamp(relative * 100, 1e-6, 1e6);
  const double place = std::pow(10.0, std::floor(std::log10(p)));
  const double up = std::ceil(p / place - 1e-9) * place;
  // Rounding up may reach the next power of ten: 0.0999 is 0.1, not 0.10.
  const int decimals = static_cast<int>(std::max(0.0, -std::floor(std::log10(up) + 1e-9)));
  return "\xC2\xB1" + Fixed(up, 17, decimals) + " %";
}

std::string FitText(const TResonanceFit& fit) {
  if (!fit.ok) return "";
  return "Fit: f0 = " + FreqDigitsText(fit.f0, fit.f0Error * fit.f0) + " " + UncertaintyText(fit.f0Error) +
         "  BW = " + FreqDigitsText(fit.bandwidth, fit.bandwidthError * fit.bandwidth) + " " +
         UncertaintyText(fit.bandwidthError) + "  Q = " + DigitsText(fit.q, fit.qError * fit.q) + " " +
         UncertaintyText(fit.qError);
}

TPeakLines PeakLines(const TPeakResult& r, const TResonanceFit& fit) {
  TPeakLines l{FitText(fit), PeakText(r), PeakNote(r)};
  if (fit.ok) {
    l.text = "-3 dB crossings: " + l.text;
    if (!l.note.empty()) l.note = "Crossings not used. " + l.note;
  } else if (r.centreFreq && !fit.why.empty()) {
    // Both crossings, so a fit was to be had: say why there is none.
    l.note = fit.why + (l.note.empty() ? "" : "  " + l.note);
  }
  return l;
}

}  // namespace selvane
