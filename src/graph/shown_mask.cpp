// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/shown_mask.h"

#include "graph/fra_screen.h"
#include "graph/trace_points.h"

namespace selvane {

namespace {

// dB a level in `ref` lies below the same level re 1 V, for an output level
// of `out` level units.
double OffsetDb(TLevelReference ref, int32_t out) { return ref == TLevelReference::ReOutput ? out / 100000.0 : 0.0; }

}  // namespace

TLevelReference MaskReferenceOf(const TFRAScreen& s) {
  return s.Mask.mask && s.Mask.mask->reference ? *s.Mask.mask->reference : s.Reference;
}

// The shift is the mask's own offset less the shown one's. With the output at -600000 level units,
// a mask re output on a graph re 1 V gets -6 - 0 = -6 dB, so its 0 dB limit is drawn at -6 dB; the
// other way round the shift is +6 dB.
std::optional<double> MaskDrawShiftDb(const TFRAScreen& s) {
  const TLevelReference own = MaskReferenceOf(s);
  // Equal references need no output level, so this comes before the check for an unknown one.
  if (own == s.Reference) return 0.0;
  const int32_t out = s.Channels[kLiveChannel].OutputLevel;
  if (out == kEmptyPoint) return std::nullopt;
  return OffsetDb(own, out) - OffsetDb(s.Reference, out);
}

std::vector<TMaskPoint> LiveMaskPoints(const TFRAScreen& s) {
  std::vector<TMaskPoint> pts;
  const TChannel& live = s.Channels[kLiveChannel];
  const TLevelReference ref = MaskReferenceOf(s);
  // Only a mask re output needs the output level; for the other reference OffsetDb ignores it, so
  // kEmptyPoint does no harm there.
  if (!live.Data || (ref == TLevelReference::ReOutput && live.OutputLevel == kEmptyPoint)) return pts;
  const double offset = OffsetDb(ref, live.OutputLevel);
  const TTraceSpan span = SpanOf(live);
  const TChArray& data = *live.Data;
  pts.reserve(data.Size());
  for (size_t j = 0; j < data.Size(); ++j) {
    const int32_t v = data.Get(j);
    // Ends the list instead of skipping, so levels after a gap are left out too.
    if (v == kEmptyPoint) break;
    pts.push_back({PointFreq(span, j), v / 100000.0 - offset});
  }
  return pts;
}

// A level exactly on a limit is inside, and a side without a limit at this frequency can't be
// broken.
bool PointOutside(const TLimitMask& mask, const TMaskPoint& p, double reachHz) {
  const std::optional<double> up = UpperLimitAt(mask, p.freq, reachHz), low = LowerLimitAt(mask, p.freq, reachHz);
  return (up && p.db > *up) || (low && p.db < *low);
}

void UpdateMaskVerdict(TFRAScreen& s, double reachHz) {
  // Cleared before the early returns, so a removed mask or an empty trace leaves no old verdict
  // behind.
  s.Mask.verdict.clear();
  s.Mask.pass = s.Mask.fail = false;
  if (!s.Mask.mask) return;
  const std::vector<TMaskPoint> pts = LiveMaskPoints(s);
  if (pts.empty()) return;
  const TMaskVerdict v = EvaluateMask(*s.Mask.mask, pts, reachHz);
  s.Mask.verdict = MaskVerdictText(v);
  // Limits in another reference than the axis: the line says which.
  if (MaskReferenceOf(s) != s.Reference)
    s.Mask.verdict += std::string(", limits in ") + LevelReferenceText(MaskReferenceOf(s));
  s.Mask.pass = v.Pass();
  s.Mask.fail = v.outside > 0;
}

}  // namespace selvane
