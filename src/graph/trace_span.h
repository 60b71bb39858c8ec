// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep a trace's points belong to (see trace_points.h for where that
// puts each point in frequency). Plain data; any thread.
#pragma once

#include <cstddef>

namespace selvane {

// Its start and stop positions on the full axis, its number of points, the
// index in it of the trace's point 0, and whether its points were measured
// through the meter path, whose smoothing only widens a band (false for the
// Demo's points and for points of unknown origin).
struct TTraceSpan {
  double startPos = 0, stopPos = 0;
  size_t sweepPoints = 0;
  size_t firstPoint = 0;
  bool throughMeter = false;
  bool operator==(const TTraceSpan&) const = default;
};

}  // namespace selvane
