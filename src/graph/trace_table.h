// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "graph/trace_points.h"

namespace selvane {

// One row per point of the live trace when it is complete, else of the
// overlay when one is set (live field empty); none when neither is there.
// The frequency is the one the generator produced for the point; the
// overlay's level is its point's own where it was measured by the same sweep,
// else taken at the live point's frequency; empty outside the overlay.
std::vector<TTraceRow> TraceRows(const TFRAScreen& screen);

// A trace or an overlay that could be exported.
bool HasTraceRows(const TFRAScreen& screen);

// A table's points on the points of `sweep` (its firstPoint is ignored). The
// overlay covers the sweep's points that lie inside the table's
// frequencies, so nothing is invented outside it. A table whose rows are,
// row for row, the frequencies of a run of the sweep's points (an export of
// a trace or an overlay of this sweep) loads point for point onto that run;
// any other is resampled.
struct TOverlayFit {
  TChBuffer data;
  TTraceSpan span;    // where the overlay's points lie
  std::string error;  // empty on success
};
TOverlayFit FitOntoSweep(const std::vector<TTracePoint>& points, const TTraceSpan& sweep);

}  // namespace selvane
