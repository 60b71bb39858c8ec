// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of a Peak result: the readout line with as many digits as the
// trace supports, and the note that says when the figures cannot be trusted
// and what would fix it. Pure; window thread.
#pragma once

#include <string>

#include "graph/peak_finder.h"

namespace selvane {

// The fewest points across the measured -3 dB band for which the figures
// hold: the meter path smooths over about six ticks, one point a tick, which
// widens a band of fewer points measurably (on the virtual bench the
// bandwidth reads 2.7 % wide at 14 points, 4 % at 12, 8.8 % at 7.5 and 33 %
// at 3.7).
inline constexpr double kTrustedBandPoints = 12;
// The smoothing's own width in points: a band narrower than this is sharper
// than the meter can follow.
inline constexpr double kSmoothingPoints = 6;

// Relative uncertainties (fractions) of the figures; only with both crossings.
struct TPeakUncertainty {
  double centre = 0, bandwidth = 0, q = 0;
  double low = 0, high = 0;  // of each crossing there is; 0 where there is none
};

// Points across the measured -3 dB band; 0 without both crossings.
double BandPoints(const TPeakResult& r);
// The figures hold (both crossings, enough points across the band).
bool PeakTrusted(const TPeakResult& r);
TPeakUncertainty PeakUncertainty(const TPeakResult& r);

// The readout line: "f0 = ...  BW = ...  Q = ..." with both crossings, else
// which side has none. When not trusted: "BW < " and "Q > " bounds for a
// trace measured through the meter path, whose smoothing only widens the
// band; for any other (the Demo's) no bound, since straight lines between
// few points can reach -3 dB inside the true crossings as well as outside.
std::string PeakText(const TPeakResult& r);
// Why the figures cannot be trusted and what fixes it; empty when they can.
std::string PeakNote(const TPeakResult& r);

// `x` with its last digit at the leading digit of `uncertainty` (both > 0),
// between 1 and 5 significant digits.
std::string DigitsText(double x, double uncertainty);
// A frequency (Hz) so, with its unit as the frequency texts choose it.
std::string FreqDigitsText(double f, double uncertainty);
// x (> 0) rounded outward to two significant digits: up for an upper bound,
// down for a lower one, so the bound shown still holds.
double OutwardBound(double x, bool up);

}  // namespace selvane
