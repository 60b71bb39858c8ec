// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated resonance, written out independently of the engine, with the
// default output amplitudes.
#pragma once

#include <cmath>

#include "values/scales.h"

namespace selvane::test {

inline double DemoLevelAt(double pos, int slider = 140) {
  const double b = std::pow(10.0, 1 + static_cast<double>(AxisDecades) * pos) / 10000;
  const double r = 20 * std::log10(b / std::sqrt(1 - 1.999 * b * b + b * b * b * b));
  const double a = 0.033f + (2.55f - 0.033f) * slider / 255.0;
  double v = r * a / 1.41421356237 - 20;
  return v > 30 ? 30 : (v < -90 ? -90 : v);
}

}  // namespace selvane::test
