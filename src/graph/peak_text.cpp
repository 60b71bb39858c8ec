// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/peak_text.h"

#include <algorithm>
#include <cmath>

#include "values/scales.h"
#include "values/value_texts.h"

namespace selvane {

namespace {

// A crossing lies within a quarter of a point spacing of the true one once
// the band holds enough points (measured: within a tenth to a fifth), plus
// what a level error between the skirt and the top moves it by.
constexpr double kCrossingSpacings = 0.25;
constexpr double kSkirtError = 5000;  // level units, 0.05 dB

// Relative uncertainty (natural log) of a crossing at `f` Hz where the level
// rises by `slope` level units per point.
double CrossingError(const TPeakResult& r, double f, double slope) {
  const double step = ClockHz() / TuningScale;  // the generator's resolution
  return r.spacing * (kCrossingSpacings + kSkirtError / std::max(slope, 1.0)) + step / f;
}

int Exponent(double x) {
  const double e = std::floor(std::log10(std::fabs(x)));
  return std::isfinite(e) ? static_cast<int>(std::clamp(e, -30.0, 30.0)) : 0;
}

// x with its last digit at 10^last, between 1 and 5 significant digits.
std::string Digits(double x, int last) {
  const int sig = std::clamp(Exponent(x) - last + 1, 1, 5);
  return Fixed(x, sig, std::max(0, sig - 1 - Exponent(x)));
}

struct TFreqUnit {
  double scale;
  const char* name;
};

TFreqUnit UnitOf(double f) {
  if (f < 999.5) return {1, " Hz"};
  if (f < 999500) return {1000, " KHz"};
  return {1000000, " MHz"};
}

std::string BoundText(double x, bool up) { return Digits(OutwardBound(x, up), Exponent(x) - 1); }

std::string FreqBoundText(double f, bool up) {
  const TFreqUnit u = UnitOf(f);
  return BoundText(f / u.scale, up) + u.name;
}

}  // namespace

double OutwardBound(double x, bool up) {
  const double place = std::pow(10.0, Exponent(x) - 1);
  return (up ? std::ceil(x / place) : std::floor(x / place)) * place;
}

std::string DigitsText(double x, double uncertainty) { return Digits(x, Exponent(uncertainty)); }

std::string FreqDigitsText(double f, double uncertainty) {
  const TFreqUnit u = UnitOf(f);
  return DigitsText(f / u.scale, uncertainty / u.scale) + u.name;
}

double BandPoints(const TPeakResult& r) {
  if (!r.centreFreq || !r.lowIndex || !r.highIndex) return 0;
  return *r.highIndex - *r.lowIndex;
}

bool PeakTrusted(const TPeakResult& r) { return BandPoints(r) >= kTrustedBandPoints; }

TPeakUncertainty PeakUncertainty(const TPeakResult& r) {
  TPeakUncertainty u;
  if (r.lowFreq) u.low = CrossingError(r, *r.lowFreq, r.lowSlope);
  if (r.highFreq) u.high = CrossingError(r, *r.highFreq, r.highSlope);
  if (!r.centreFreq) return u;
  const double lo = u.low, hi = u.high;
  u.centre = (lo + hi) / 2;
  u.bandwidth = (lo * *r.lowFreq + hi * *r.highFreq) / *r.bandwidth;
  u.q = u.centre + u.bandwidth;
  return u;
}

std::string PeakText(const TPeakResult& r) {
  if (!r.found) return "";
  if (r.centreFreq) {
    const TPeakUncertainty u = PeakUncertainty(r);
    const std::string f0 = "f0 = " + FreqDigitsText(*r.centreFreq, u.centre * *r.centreFreq);
    if (!PeakTrusted(r) && !r.throughMeter) return f0 + "  BW and Q need more points";
    if (!PeakTrusted(r)) return f0 + "  BW < " + FreqBoundText(*r.bandwidth, true) + "  Q > " + BoundText(*r.q, false);
    return f0 + "  BW = " + FreqDigitsText(*r.bandwidth, u.bandwidth * *r.bandwidth) +
           "  Q = " + DigitsText(*r.q, u.q * *r.q);
  }
  if (r.highFreq)
    return "Upper -3 dB point " +
           FreqDigitsText(*r.highFreq, CrossingError(r, *r.highFreq, r.highSlope) * *r.highFreq) +
           ", none below the sweep";
  if (r.lowFreq)
    return "Lower -3 dB point " + FreqDigitsText(*r.lowFreq, CrossingError(r, *r.lowFreq, r.lowSlope) * *r.lowFreq) +
           ", none above the sweep";
  return "No -3 dB point in the sweep";
}

std::string PeakNote(const TPeakResult& r) {
  const double b = BandPoints(r);
  if (!r.centreFreq || b >= kTrustedBandPoints) return "";
  // Only a trace measured through the meter has the meter's smoothing.
  const bool sharp = r.throughMeter && b < kSmoothingPoints;
  const std::string points = Fixed(b, 3, 1) + (sharp ? " points" : "") + " in the -3 dB band, " +
                             Fixed(kTrustedBandPoints, 2, 0) + " needed. Narrow the range";
  const std::string what = sharp ? "Sharper than the meter's smoothing: " : "Too few points: ";
  // The band's points grow with the sweep time (20 points a second), its
  // true width in points less what the meter's smoothing adds to it: 2.4 to
  // 2.9 points in quadrature on the bench; the larger, so that the time named
  // is enough. At most half of the measured width is taken off.
  const double smoothing = r.throughMeter ? 2.9 : 0;
  const double trueBand = std::sqrt(std::fmax(b * b - smoothing * smoothing, b * b / 4));
  const double seconds = std::ceil(static_cast<double>(r.count - 1) / 20 * kTrustedBandPoints / trueBand);
  if (seconds > 100) return what + points + ".";
  return what + points + " or sweep " + Fixed(seconds, 3, 0) + " s.";
}

}  // namespace selvane
