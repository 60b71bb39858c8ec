// SPDX-License-Identifier: GPL-3.0-or-later
// Integer conversions, the normalised logarithmic frequency axis and the
// quantisation of a frequency to what the generator can produce.
// Pure functions: safe on the timer thread and the window thread alike.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

namespace selvane {

// Decades between 10 Hz and 15 MHz: log10(1500000).
inline constexpr long double AxisDecades = 6.176091259055681242L;

// The band the analyzer measures, in Hz.
inline constexpr double kLowestFreq = 10;
inline constexpr double kHighestFreq = 15000000;

// 2^28: the generator's phase accumulator range.
inline constexpr double TuningScale = 268435456.0;
// Largest tuning word the generator accepts (one less than half of 2^28).
inline constexpr int32_t MaxTuningWord = 0x7FFFFFF;

// Generator reference clock in Hz. Set once from the configuration file at
// start, read by everyone that computes tuning words.
extern std::atomic<int32_t> Clock;

inline int32_t ClockHz() { return Clock.load(std::memory_order_relaxed); }

// Nearest integer, ties to even, independent of the FPU rounding mode.
// NaN and values outside the 32-bit range give INT32_MIN, as the x87 does.
// Inline: the drawing calls it for every point of a trace.
inline int32_t RoundInt(double x) {
  if (!(x >= -2147483648.5 && x < 2147483647.5)) return std::numeric_limits<int32_t>::min();
  // floor and the difference below are exact for every double, so no step
  // depends on the rounding mode some library may have left selected.
  const double fl = std::floor(x);
  const double diff = x - fl;
  const int64_t r = static_cast<int64_t>(fl);
  if (diff > 0.5 || (diff == 0.5 && (r & 1) != 0)) return static_cast<int32_t>(r + 1);
  return static_cast<int32_t>(r);
}

// Toward zero; defined for |x| < 2^30.
int32_t TruncInt(double x);

// p = 0 is 10 Hz, p = 1 is 15 MHz. Any p is accepted.
double PosToFreq(double p);

// Inverse of PosToFreq; f in Hz, f > 0.
double FreqToPos(double f);

// The generator's tuning word for f Hz at the current Clock: the nearest,
// kept within 1 .. MaxTuningWord (also for f at or above Clock / 2, and for
// a rounding just below it that would reach 2^27). The one place that turns
// a frequency into the word a marker, and so the generator, gets.
int32_t MarkerTuningWord(double f);

// What tuning word n produces at the current Clock, in Hz.
inline double TuningWordFreq(int32_t n) { return ClockHz() * (n / TuningScale); }

// Nearest frequency of the generator's steps at the current Clock, in Hz:
// the band's ends and calibration points on the axis. The frequency of
// MarkerTuningWord(f), so it never names a step the generator has not.
double QuantizeFreq(double f);

}  // namespace selvane
