// SPDX-License-Identifier: GPL-3.0-or-later
#include "values/scales.h"

#include <cmath>
#include <limits>

namespace selvane {

std::atomic<int32_t> Clock{50000000};

int32_t TruncInt(double x) {
  int32_t m = RoundInt(2.0 * std::fabs(x) - 0.5) >> 1;
  return x < 0 ? -m : m;
}

double PosToFreq(double p) {
  // 10^x as 2^(x log2 10) in extended precision: the same double as powl, at
  // a fraction of its cost in the sweep's every step.
  constexpr long double kLog2Of10 = 3.321928094887362347870319429489390175864831393L;
  return static_cast<double>(std::exp2((AxisDecades * p + 1.0L) * kLog2Of10));
}

double FreqToPos(double f) {
  return static_cast<double>((std::log10(static_cast<long double>(f)) - 1.0L) / AxisDecades);
}

double QuantizeFreq(double f) {
  // The frequency of the word a marker set to f is given, clamped alike.
  return TuningWordFreq(MarkerTuningWord(f));
}

int32_t MarkerTuningWord(double f) {
  const double clock = ClockHz();
  int32_t n = f < clock / 2 ? RoundInt(f * TuningScale / clock) : MaxTuningWord;
  if (n > MaxTuningWord) n = MaxTuningWord;  // the rounding may reach 0x8000000
  if (n < 1) n = 1;
  return n;
}

}  // namespace selvane
