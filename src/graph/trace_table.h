// Between the graph's channels and trace tables: the rows an export writes,
// and a table's points fitted onto the sweep's points for the overlay.
// Window thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "graph/ch_buffer.h"
#include "graph/fra_screen.h"
#include "graph/trace_csv.h"

namespace selvane {

// One row per point of the live trace when it is complete, else of the
// overlay when one is set (live field empty); none when neither is there.
// The frequency is the point's quantised one; the overlay's level is taken
// at the live point's frequency, empty outside the overlay.
std::vector<TTraceRow> TraceRows(const TFRAScreen& screen);

// A trace or an overlay that could be exported.
bool HasTraceRows(const TFRAScreen& screen);

// A table's points on the sweep's points: `count` points from `start` to
// `stop` Hz. The overlay covers the sweep's points that lie inside the
// table's frequencies, so nothing is invented outside it. A table whose rows
// are exactly the sweep's quantised points loads point for point.
struct TOverlayFit {
  TChBuffer data;
  double startFreq = 0, stopFreq = 0;  // of the overlay's first and last point
  std::string error;                   // empty on success
};
TOverlayFit FitOntoSweep(const std::vector<TTracePoint>& points, double start, double stop, size_t count);

}  // namespace selvane
