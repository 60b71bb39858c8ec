// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/difference_trace.h"

#include <cmath>
#include <limits>

#include "graph/fra_screen.h"
#include "graph/trace_points.h"
#include "values/scales.h"

namespace selvane {

namespace {

// The reference's level at each live point; the live point set changes only
// with a new sweep or reference, so this runs rarely.
void FillReferenceLevels(TDifferenceCache& c) {
  const double none = std::numeric_limits<double>::quiet_NaN();
  c.refLevels.assign(c.livePoints, none);
  const TChArray& ref = *c.ref;
  const bool sameSweep = SameSweep(c.liveSpan, c.refSpan);
  for (size_t j = 0; j < c.livePoints; ++j) {
    if (sameSweep) {
      const size_t k = c.liveSpan.firstPoint + j;
      if (k < c.refSpan.firstPoint || k - c.refSpan.firstPoint >= ref.Size()) continue;
      const int32_t v = ref.Get(k - c.refSpan.firstPoint);
      if (v != kEmptyPoint) c.refLevels[j] = v;
    } else if (const auto v = LevelAt(ref, c.refSpan, PointFreq(c.liveSpan, j))) {
      c.refLevels[j] = *v;
    }
  }
  size_t first = 0, last = c.livePoints;
  while (first < c.livePoints && std::isnan(c.refLevels[first])) ++first;
  while (last > first && std::isnan(c.refLevels[last - 1])) --last;
  c.first = first;
  c.count = last - first;
}

}  // namespace

void UpdateDifference(TFRAScreen& s) {
  TChannel& out = s.Difference;
  const TChannel& live = s.Channels[kLiveChannel];
  out.Color = live.Color;
  out.Visible = live.Visible;
  TDifferenceCache& c = s.DifferenceCache;
  const std::optional<size_t> k = s.References.Difference();
  if (!k || !live.Data) {
    out.Data.reset();
    c = {};
    return;
  }
  const TReferenceTrace& ref = s.References[*k];
  // Re output the difference of the two as shown: the live trace's output
  // level less the reference's (one of unknown level counts as it stands).
  out.OutputLevel = live.OutputLevel == kEmptyPoint
                        ? kEmptyPoint
                        : live.OutputLevel - (ref.OutputLevel == kEmptyPoint ? 0 : ref.OutputLevel);
  const TTraceSpan liveSpan = SpanOf(live);
  const size_t n = live.Data->Size();
  if (!(c.liveSpan == liveSpan) || c.livePoints != n || c.ref != ref.Data || !(c.refSpan == ref.Span) ||
      (c.count >= 2) != static_cast<bool>(out.Data)) {
    c.liveSpan = liveSpan;
    c.livePoints = n;
    c.ref = ref.Data;
    c.refSpan = ref.Span;
    if (ref.Data) FillReferenceLevels(c);
    else c.refLevels.clear(), c.first = c.count = 0;
    if (c.count < 2) {
      out.Data.reset();
    } else {
      out.Data = NewChBuffer(c.count, kEmptyPoint);
      TTraceSpan span = liveSpan;
      span.firstPoint += c.first;
      // Live less a reference is not what the meter's path gave: no bounds
      // or meter-path model belong to it.
      span.throughMeter = false;
      SetSpan(out, span, c.count);
    }
  }
  if (!out.Data) return;
  const TChArray& levels = *live.Data;
  for (size_t j = 0; j < c.count; ++j) {
    const int32_t v = levels.Get(c.first + j);
    const double r = c.refLevels[c.first + j];
    out.Data->Set(j, v == kEmptyPoint || std::isnan(r) ? kEmptyPoint : RoundInt(v - r));
  }
}

}  // namespace selvane
