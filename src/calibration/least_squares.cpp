// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/least_squares.h"

#include <cmath>

namespace selvane {

std::optional<TLineFit> LeastSquares(const TAmpPointsArray& pts) {
  const long double n = kCalLevels;
  long double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  bool xSame = true, ySame = true;
  for (const TAmpPoint& p : pts) {
    sx += p.x;
    sy += p.y;
    sxx += static_cast<long double>(p.x) * p.x;
    syy += static_cast<long double>(p.y) * p.y;
    sxy += static_cast<long double>(p.x) * p.y;
    xSame &= p.x == pts[0].x;
    ySame &= p.y == pts[0].y;
  }
  // Equal values are compared directly: their sums need not cancel exactly
  // in floating point, and a tiny residue would give an absurd slope.
  const long double den = n * sxx - sx * sx;
  if (xSame || ySame || sx * sx == n * sxx || sy * sy == n * syy || !(den > 0)) return std::nullopt;
  const double slope = static_cast<double>((n * sxy - sx * sy) / den);
  const double intercept = static_cast<double>((sy - sx * slope) / n);
  if (!std::isfinite(slope) || !std::isfinite(intercept)) return std::nullopt;
  return TLineFit{slope, intercept};
}

}  // namespace selvane
