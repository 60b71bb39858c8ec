// SPDX-License-Identifier: GPL-3.0-or-later
// The difference view's trace: the live trace less the chosen reference,
// point by point at the live trace's own points, only where both have a
// level: the reference's own point where the same sweep measured it, else
// its level straight between its two neighbouring points, never outside its
// range. Window thread.
#pragma once

#include <cstddef>
#include <vector>

#include "graph/ch_buffer.h"
#include "graph/trace_span.h"

namespace selvane {

class TFRAScreen;

// The reference's levels at the live trace's points and what they were
// worked out for: a sweep changes the live levels, never these.
struct TDifferenceCache {
  TTraceSpan liveSpan;
  size_t livePoints = 0;
  TChBuffer ref;
  TTraceSpan refSpan;
  std::vector<double> refLevels;  // level units; NaN where the reference has none
  size_t first = 0, count = 0;    // the live points the reference covers
};

// Brings screen.Difference up to date: the live trace less the reference
// screen.References.Difference() names, over the live points the reference
// covers (no data where it covers fewer than two, or without the view).
// Its colour and visibility are the live trace's. Levels are refilled in
// place, so the channel keeps its identity while only the live levels change.
void UpdateDifference(TFRAScreen& screen);

}  // namespace selvane
