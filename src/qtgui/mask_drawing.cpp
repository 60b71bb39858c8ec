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

constexpr TColor kMaskLine = 0x00C0FF;    // amber
constexpr TColor kOutside = 0x3030FF;     // red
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
  const TMaskLinesKey key{m.mask,         *shift,      s_.ViewLogStart, s_.ViewDecades, s_.LevelTop,
                          s_.LevelBottom, s_.PlotLeft, s_.PlotWidth,    s_.PlotTop,     s_.PlotHeight};
  if (!(key == maskLinesKey_)) {
    maskLinesKey_ = key;
    const double viewLo = static_cast<double>(std::pow(10.0L, s_.ViewLogStart));
    const double viewHi = static_cast<double>(std::pow(10.0L, s_.ViewLogStart + s_.ViewDecades));
    maskLines_.clear();
    for (int k = 0; k < 2; ++k) {
      const std::vector<TLimitPoint>& line = k == 0 ? m.mask->upperLine : m.mask->lowerLine;
      if (line.empty()) continue;
      // From the last point left of the view to the first right of it; the
      // points of one column give at most four vertices (first, lowest,
      // highest, last), so the line follows the plot, not the mask. A run's
      // start begins a new polyline: no line across a gap in the limit.
      auto from = std::lower_bound(line.begin(), line.end(), viewLo,
                                   [](const TLimitPoint& p, double f) { return p.freq < f; });
      if (from != line.begin()) --from;
      auto to = std::upper_bound(line.begin(), line.end(), viewHi,
                                 [](double f, const TLimitPoint& p) { return f < p.freq; });
      if (to != line.end()) ++to;
      TPixel first{}, lo{}, hi{}, last{};
      bool open = false;
      std::vector<TPixel>* out = nullptr;
      auto flush = [&] {
        if (!open) return;
        const bool down = first.y <= last.y;
        for (const TPixel& p : {first, down ? lo : hi, down ? hi : lo, last})
          if (out->empty() || !(out->back() == p)) out->push_back(p);
      };
      auto endRun = [&] {
        flush();
        open = false;
        // A run of one row, or of one column: a short mark where it holds.
        if (out && out->size() == 1) out->push_back({(*out)[0].x + 1, (*out)[0].y});
      };
      for (auto it = from; it != to; ++it) {
        if (it == from || it->startsRun) {
          endRun();
          out = &maskLines_.emplace_back();
        }
        const TPixel p{ViewColumn(s_, it->freq), LevelRow(s_, RoundInt((it->db + *shift) * 100000))};
        if (!open || p.x != first.x) {
          flush();
          open = true;
          first = lo = hi = last = p;
          continue;
        }
        if (p.y < lo.y) lo = p;
        if (p.y > hi.y) hi = p;
        last = p;
      }
      endRun();
    }
  }
  const TClipBox clip = PlotClip();
  for (const std::vector<TPixel>& line : maskLines_)
    if (!line.empty()) c.Polyline(line.data(), static_cast<int>(line.size()), kMaskLine, clip);
}

void TFRABitmap::DrawMaskPoints(TGraphCanvas& c) {
  const TShownMask& m = s_.Mask;
  const TChannel& live = s_.Channels[kLiveChannel];
  if (!m.mask || !live.Visible || !live.Data || s_.DifferenceShown()) return;
  const TLevelReference ref = MaskReferenceOf(s_);
  if (ref == TLevelReference::ReOutput && live.OutputLevel == kEmptyPoint) return;
  const TTraceSpan span = SpanOf(live);
  const TMaskKey key{m.mask,
                     ref,
                     live.OutputLevel,
                     span.startPos,
                     span.stopPos,
                     static_cast<int32_t>(span.sweepPoints),
                     static_cast<int32_t>(span.firstPoint),
                     ReachHz(),
                     s_.ViewLogStart,
                     s_.ViewDecades,
                     s_.PlotLeft,
                     s_.PlotWidth};
  const TChArray& data = *live.Data;
  const size_t n = data.Size();
  const bool fresh = !(key == maskKey_) || maskLevels_.size() != n;
  if (fresh) {
    maskKey_ = key;
    maskLevels_.assign(n, kEmptyPoint);
    maskOutside_.assign(n, 0);
    maskX_.resize(n);
    for (size_t j = 0; j < n; ++j) maskX_[j] = ViewColumn(s_, PointFreq(span, j));
  }
  // Judged again only where a point changed: a sweep stores one a tick.
  const double offset = ref == TLevelReference::ReOutput ? live.OutputLevel / 100000.0 : 0.0;
  for (size_t j = 0; j < n; ++j) {
    const int32_t v = data.Get(j);
    if (!fresh && v == maskLevels_[j]) continue;
    maskLevels_[j] = v;
    maskOutside_[j] = v != kEmptyPoint && PointOutside(*m.mask, {PointFreq(span, j), v / 100000.0 - offset}, key.reach);
  }
  const TClipBox clip = PlotClip();
  const int32_t shift = s_.ShiftOf(live);
  int64_t lastX = INT64_MIN, lastY = INT64_MIN;
  // One call a point, empty where it draws nothing: a mark that comes or
  // goes moves no other call, so the frame's comparison finds only its box.
  for (size_t j = 0; j < n; ++j) {
    int64_t x = 0, y = 0;
    bool mark = maskOutside_[j];
    if (mark) {
      x = maskX_[j];
      y = LevelRow(s_, maskLevels_[j] - shift);
      mark = x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom && !(x == lastX && y == lastY);
    }
    if (!mark) {
      c.FillRect(0, 0, 0, 0, kOutside);
      continue;
    }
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
