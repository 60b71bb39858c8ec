// SPDX-License-Identifier: GPL-3.0-or-later
// The straight line through the five (meter counts, level in dB) pairs of
// one calibration frequency. Pure.
#pragma once

#include <array>
#include <optional>

namespace selvane {

inline constexpr int kCalLevels = 5;
inline constexpr const char* kLeastSquaresErrorText = "LeastSquares() Error - X or Y  values cannot all be the same";

// x: meter reading in counts; y: the applied output level, dB re 1 Vrms.
struct TAmpPoint {
  double x = 0;
  double y = 0;
};
using TAmpPointsArray = std::array<TAmpPoint, kCalLevels>;

struct TLineFit {
  double slope;      // dB per count
  double intercept;  // dB at zero counts
};

// The least-squares line of y over x; nullopt when the pairs give no line
// (all x equal or all y equal), where the caller reports
// kLeastSquaresErrorText and uses a zero entry.
std::optional<TLineFit> LeastSquares(const TAmpPointsArray& pts);

}  // namespace selvane
