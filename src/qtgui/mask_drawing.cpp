// SPDX-License-Identifier: GPL-3.0-or-later
// The limit mask on the graph: its two lines, the live trace's points
// beyond it, its verdict, and the level reference the plot is read in.
// Window thread, inside RenderScreen.
#include <algorithm>
#include <cmath>

#include "graph/shown_mask.h"
#include "graph/trace_points.h"
#include "qtgui/fra_render.h"
#include "values/scales.h"

namespace selvane {

namespace {

constexpr TColor kMaskLine = 0x00C0FF;   // amber
constexpr TColor kOutside = 0x3030FF;    // red
constexpr TColor kBorderGrey = 0xA4A0A0;  // the grid labels' grey

QString Q(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

// The generator's tuning step: a sweep's ends lie that far outside the
// nominal ones, and a mask's end rows reach that far (as the verdict takes it).
double ReachHz() { return TuningWordFreq(1); }

}  // namespace

void TFRABitmap::DrawMaskLines(TGraphCanvas& c) {
  const TShownMask& m = s_.Mask;
  // The difference view's axis is not the live trace's: the mask is not drawn
  // there (its verdict, of the live trace, stays).
  if (!m.mask || s_.DifferenceShown()) return;
  const std::optional<double> shift = MaskDrawShiftDb(s_);
  if (!shift) return;
  const TClipBox clip = PlotClip();
  const double viewLo = std::pow(10.0L, s_.ViewLogStart), viewHi = std::pow(10.0L, s_.ViewLogStart + s_.ViewDecades);
  for (const std::vector<TLimitPoint>* line : {&m.mask->upperLine, &m.mask->lowerLine}) {
    if (line->size() < 1) continue;
    // From the last point left of the view to the first right of it; the
    // points of one column give at most four vertices (first, lowest,
    // highest, last), so the cost follows the plot, not the mask.
    auto from = std::lower_bound(line->begin(), line->end(), viewLo,
                                 [](const TLimitPoint& p, double f) { return p.freq < f; });
    if (from != line->begin()) --from;
    auto to = std::upper_bound(line->begin(), line->end(), viewHi,
                               [](double f, const TLimitPoint& p) { return f < p.freq; });
    if (to != line->end()) ++to;
    maskLine_.clear();
    int64_t col = 0;
    TPixel first{}, lo{}, hi{}, last{};
    bool open = false;
    auto flush = [&] {
      if (!open) return;
      for (const TPixel& p : {first, first.y <= last.y ? lo : hi, first.y <= last.y ? hi : lo, last})
        if (maskLine_.empty() || !(maskLine_.back() == p)) maskLine_.push_back(p);
    };
    for (auto it = from; it != to; ++it) {
      const TPixel p{ViewColumn(s_, it->freq), LevelRow(s_, RoundInt((it->db + *shift) * 100000))};
      if (!open || p.x != col) {
        flush();
        open = true;
        col = p.x;
        first = lo = hi = last = p;
        continue;
      }
      if (p.y < lo.y) lo = p;
      if (p.y > hi.y) hi = p;
      last = p;
    }
    flush();
    // A limit of one row, or one column: a short mark where it holds.
    if (maskLine_.size() == 1) maskLine_.push_back({maskLine_[0].x + 1, maskLine_[0].y});
    c.Polyline(maskLine_.data(), static_cast<int>(maskLine_.size()), kMaskLine, clip);
  }
}

void TFRABitmap::DrawMaskPoints(TGraphCanvas& c) {
  const TShownMask& m = s_.Mask;
  const TChannel& live = s_.Channels[0];
  if (!m.mask || !live.Visible || !live.Data || s_.DifferenceShown()) return;
  const TLevelReference ref = MaskReferenceOf(s_);
  if (ref == TLevelReference::ReOutput && live.OutputLevel == kEmptyPoint) return;
  const TTraceSpan span = SpanOf(live);
  const TMaskKey key{m.mask.get(),
                     ref,
                     live.OutputLevel,
                     span.startPos,
                     span.stopPos,
                     static_cast<int32_t>(span.sweepPoints),
                     static_cast<int32_t>(span.firstPoint),
                     ReachHz()};
  const TChArray& data = *live.Data;
  const size_t n = data.Size();
  const bool fresh = !(key == maskKey_) || maskLevels_.size() != n;
  if (fresh) {
    maskKey_ = key;
    maskLevels_.assign(n, kEmptyPoint);
    maskOutside_.assign(n, 0);
  }
  // Judged again only where a point changed: a sweep stores one a tick.
  const double offset = ref == TLevelReference::ReOutput ? live.OutputLevel / 100000.0 : 0.0;
  for (size_t j = 0; j < n; ++j) {
    const int32_t v = data.Get(j);
    if (!fresh && v == maskLevels_[j]) continue;
    maskLevels_[j] = v;
    maskOutside_[j] =
        v != kEmptyPoint && PointOutside(*m.mask, {PointFreq(span, j), v / 100000.0 - offset}, key.reach);
  }
  const TClipBox clip = PlotClip();
  const int32_t shift = s_.ShiftOf(live);
  int64_t lastX = INT64_MIN, lastY = INT64_MIN;
  for (size_t j = 0; j < n; ++j) {
    if (!maskOutside_[j]) continue;
    const int64_t x = ViewColumn(s_, PointFreq(span, j)), y = LevelRow(s_, maskLevels_[j] - shift);
    if (x < clip.left || x > clip.right || y < clip.top || y > clip.bottom) continue;
    if (x == lastX && y == lastY) continue;  // one mark a pixel
    lastX = x;
    lastY = y;
    const int xi = static_cast<int>(x), yi = static_cast<int>(y);
    c.FillRect(std::max(xi - 1, clip.left), std::max(yi - 1, clip.top), std::min(xi + 2, clip.right + 1),
               std::min(yi + 2, clip.bottom + 1), kOutside);
  }
}

void TFRABitmap::DrawMaskVerdict(TGraphCanvas& c) {
  const TShownMask& m = s_.Mask;
  if (m.verdict.empty()) return;
  const QString text = Q(m.verdict);
  const int right = s_.PlotRight - 5, left = right - c.TextWidth(text);
  // The first readout row whose texts leave room for it.
  int y = s_.PlotTop + 2;
  for (bool clash = true; clash;) {
    clash = false;
    for (const TTakenRow& t : taken_)
      if (t.y == y && t.left < right && t.right + 7 > left) clash = true;
    if (clash) y += c.FontHeight();
  }
  c.TextOut(left, y, text, m.pass ? clLime : m.fail ? kOutside : clYellow, clNavy);
}

void TFRABitmap::DrawLevelReference(TGraphCanvas& c) {
  const QString text = LevelReferenceText(s_.Reference);
  c.TextOut(s_.PlotRight + 2 - c.TextWidth(text), 6, text, kBorderGrey, s_.BackColor);
}

}  // namespace selvane
