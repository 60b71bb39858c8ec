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

// How the meter's reports came over the sweep that measured a trace: fresh
// samples a report, the same at every tick (kFreshNotSeen where nobody
// recorded them, kFreshVaried where they changed), and the lag of their
// samples behind the read in report periods, 0..1, where the meter said the
// same at every tick (negative: not known).
inline constexpr int kFreshNotSeen = 0;
inline constexpr int kFreshVaried = -1;
struct TMeterSeen {
  int fresh = kFreshNotSeen;
  double lag = -1;
};

}  // namespace selvane
