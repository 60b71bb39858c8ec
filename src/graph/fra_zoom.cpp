// SPDX-License-Identifier: GPL-3.0-or-later
// Hit tests, dragging and the six zoom operations of the graph. Window thread.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "graph/fra_screen.h"
#include "values/scales.h"

namespace selvane {

namespace {

// The full-axis position of the frequency at fraction p of the view.
double ViewFracToPos(const TFRAScreen& s, double p) {
  // In this mode the axis runs straight between the two end markers: with positions 0.2 and 0.6, p
  // = 0.25 gives 0.3.
  if (!s.ViewByWords()) {
    const double s1 = s.Markers[kStartMarker].Pos, s2 = s.Markers[kStopMarker].Pos;
    return s1 + (s2 - s1) * p;
  }
  // Here p runs along the view's decades. Position 0 stands for logarithm 1, hence the -1:
  // logStart 2 and 3 decades at p = 0.5 lie 2.5 decades along the axis.
  long double logStart, decades;
  s.ViewOf(logStart, decades);
  return static_cast<double>((logStart + decades * p - 1) / AxisDecades);
}

}  // namespace

void TFRAScreen::ShowCursors(bool vertical, bool horizontal) {
  Cursors[kFreqCursorA].Visible = Cursors[kFreqCursorB].Visible = vertical;
  Cursors[kLevelCursorA].Visible = Cursors[kLevelCursorB].Visible = horizontal;
}

// Looks only at the strip from 36 to 20 pixels above the bottom. inBand may be true while the
// result is false: the point is in the strip but on no marker.
bool TFRAScreen::HitMarker(int x, int y, bool& inBand, int& index) const {
  index = -1;
  inBand = false;
  const int h = height_;
  if (y < h - 36 || y > h - 20) return false;
  inBand = GenMarkerMovable && x > PlotLeft - 4 && x < PlotRight + 4;
  // The lowest index wins where markers overlap. A marker that may not move is passed over, so it
  // cannot hide a movable one beneath it.
  for (int i = 0; i < 3; ++i) {
    const int mx = PosToX(Markers[i].Pos.load());
    const bool movable = i == kGenMarker ? GenMarkerMovable : RangeUnlocked;
    if (x > mx - 8 && x < mx + 8 && movable) {
      index = i;
      break;
    }
  }
  // Start and stop stacked at the left end: take the stop, so they can be pulled apart.
  if (index == kStartMarker && RoundInt(PlotWidth * Markers[kStopMarker].Pos.load()) < 8) index = kStopMarker;
  return index >= 0;
}

bool TFRAScreen::HitCursor(int x, int y, TCursorHit& hit) const {
  hit = {};
  // Counts down, so the higher index wins where two cursors cross. Kind 1 is matched on x, the
  // others on y, within 4 pixels either way.
  for (int i = 3; i >= 0; --i) {
    const TGraphCursor& c = Cursors[i];
    if (!c.Visible) continue;
    const bool on = c.Kind == 1 ? (y > PlotTop - 5 && y < PlotBottom + 5 && std::abs(x - PosToX(c.Pos)) < 5)
                                : (x > PlotLeft - 5 && x < PlotRight + 6 && std::abs(y - LevelFracToY(c.Pos)) < 5);
    if (on) {
      hit = {c.Kind, i};
      return true;
    }
  }
  return false;
}

void TFRAScreen::SetMarkerX(int index, int x) {
  if (index < 0 || index > 2) return;
  if (x < PlotLeft) x = PlotLeft;
  if (x > PlotRight + 1) x = PlotRight + 1;
  double p = static_cast<double>(x - PlotLeft) / PlotWidth;
  // A dragged end stays at least one generator step inside the other, so the
  // range never shrinks to a single frequency.
  if (index == kStartMarker)
    p = std::fmin(p, FreqToPos(TuningWordFreq(std::max(Markers[kStopMarker].TuningWord.load() - 1, 1))));
  // The bound comes from the other end's tuning word, not from a pixel distance, so it is one step
  // wherever on the axis the markers stand.
  if (index == kStopMarker) p = std::fmax(p, FreqToPos(TuningWordFreq(Markers[kStartMarker].TuningWord.load() + 1)));
  SetMarkerPos(index, p);
}

void TFRAScreen::MoveCursor(int index, int x, int y) {
  if (index < 0 || index > 3 || !Cursors[index].Visible) return;
  TGraphCursor& c = Cursors[index];
  if (c.Kind == 1) {
    if (x < PlotLeft) x = PlotLeft;
    if (x > PlotRight + 1) x = PlotRight + 1;
    double p = static_cast<double>(x - PlotLeft) / PlotWidth;
    // A drag past the limits lands exactly on MinPos or MaxPos, which ZoomToFreqCursors compares
    // with == to see that the cursors already enclose the view.
    if (p < MinPos) p = MinPos;
    if (p > MaxPos) p = MaxPos;
    c.Pos = p;
  } else {
    if (y < PlotTop) y = PlotTop;
    if (y > PlotBottom) y = PlotBottom;
    // Level positions count downward: 0 is the top of the plot, and ZoomToLevelCursors subtracts
    // them from LevelTop accordingly.
    c.Pos = static_cast<double>(y - PlotTop) / PlotHeight;
  }
}

// Returns false, with markers and cursors untouched, when there is nothing to zoom into.
bool TFRAScreen::ZoomToFreqCursors() {
  double& p0 = Cursors[kFreqCursorA].Pos;
  double& p1 = Cursors[kFreqCursorB].Pos;
  if ((p0 == MinPos && p1 == MaxPos) || (p0 == MaxPos && p1 == MinPos)) return false;
  // Both conversions read the markers, so they must be done before either marker is moved.
  const double a = ViewFracToPos(*this, p0), b = ViewFracToPos(*this, p1);
  // A range narrower than one generator step would start on its own stop.
  if (MarkerTuningWord(PosToFreq(a)) == MarkerTuningWord(PosToFreq(b))) return false;
  // Both lie inside the current view, so the start never passes the old stop.
  if (p0 < p1) {
    SetMarkerPos(kStartMarker, a);
    SetMarkerPos(kStopMarker, b);
    // The cursors go to the ends of the new view, where they mark the same frequencies as before.
    // In the crossed case below, A stays the right-hand one.
    p0 = MinPos;
    p1 = MaxPos;
  } else {
    SetMarkerPos(kStartMarker, b);
    SetMarkerPos(kStopMarker, a);
    p0 = MaxPos;
    p1 = MinPos;
  }
  FreqFitZoom = false;
  return true;
}

bool TFRAScreen::ZoomFreqAll() {
  if (Markers[kStartMarker].Freq <= QuantizeFreq(kLowestFreq) &&
      Markers[kStopMarker].Freq >= QuantizeFreq(kHighestFreq))
    return false;
  // Leaving a hand-made zoom, the cursors are re-expressed as positions on the full axis so they
  // mark the same frequencies. This has to precede the marker changes, which would alter what
  // ViewFracToPos returns. After a fitted zoom they keep their place on the plot.
  if (!FreqFitZoom) {
    double& p0 = Cursors[kFreqCursorA].Pos;
    double& p1 = Cursors[kFreqCursorB].Pos;
    if (Cursors[kFreqCursorA].Visible && Cursors[kFreqCursorB].Visible) {
      const double a = ViewFracToPos(*this, p0), b = ViewFracToPos(*this, p1);
      // Crossed cursors come out in order here: A takes the lower frequency.
      const double lo = std::fmin(a, b), hi = std::fmax(a, b);
      p0 = lo;
      p1 = hi;
    } else {
      // With either cursor hidden, both are placed at 100 Hz and 2 MHz.
      p0 = FreqToPos(QuantizeFreq(100));
      p1 = FreqToPos(QuantizeFreq(2000000));
    }
  }
  SetMarkerFreq(kStartMarker, kLowestFreq);
  SetMarkerFreq(kStopMarker, kHighestFreq);
  FreqFitZoom = false;
  return true;
}

bool TFRAScreen::ZoomFitFreq() {
  // Set even when the markers already match and the result is false: the view then counts as
  // fitted all the same.
  FreqFitZoom = true;
  const double start = Channels[kLiveChannel].StartFreq, stop = Channels[kLiveChannel].StopFreq;
  if (Markers[kStartMarker].Freq == start && Markers[kStopMarker].Freq == stop) return false;
  SetMarkerFreq(kStartMarker, start);
  SetMarkerFreq(kStopMarker, stop);
  return true;
}

void TFRAScreen::ZoomToLevelCursors() {
  // 64 bits, since the difference of two 32-bit levels may not fit in 32.
  const int64_t span = static_cast<int64_t>(LevelTop) - LevelBottom;
  double& p2 = Cursors[kLevelCursorA].Pos;
  double& p3 = Cursors[kLevelCursorB].Pos;
  // With a top of 3000000 and a bottom of -9000000, position 0.25 gives level 0.
  const int32_t a = LevelTop - RoundInt(static_cast<double>(span) * p2);
  const int32_t b = LevelTop - RoundInt(static_cast<double>(span) * p3);
  // Equal levels would leave an axis of no height, by which no position could be worked out.
  if (a == b) return;
  if (p2 < p3) {
    LevelTop = a;
    LevelBottom = b;
    p2 = 0;
    p3 = 1;
  } else {
    LevelTop = b;
    LevelBottom = a;
    p2 = 1;
    p3 = 0;
  }
  LevelFitZoom = false;
}

void TFRAScreen::ZoomLevelAll() {
  if (!LevelFitZoom) {
    const double span = static_cast<double>(LevelTop) - LevelBottom;
    // Turns each cursor's level into its place on the full range, using the old LevelTop before it
    // is replaced. From a view of 0 to -6000000, position 0.25 is level -1500000 and becomes
    // 4500000 / 12000000 = 0.375.
    for (int i = 2; i <= 3; ++i) Cursors[i].Pos = (RoundInt(span * Cursors[i].Pos) + 3000000.0 - LevelTop) / 12000000.0;
  }
  LevelFitZoom = false;
  LevelBottom = -9000000;
  LevelTop = 3000000;
}

void TFRAScreen::ZoomFitLevel() {
  if (TraceMax < TraceMin) return;  // no live trace drawn
  FitLevelRange(TraceMin, TraceMax);
}

void TFRAScreen::FitLevelRange(int32_t lo, int32_t hi) {
  const int64_t span = static_cast<int64_t>(hi) - lo;
  if (span < 2 * FlatFitMargin) {
    // A trace flat within the 1 dB grid: the margin around its middle, so
    // the level axis keeps labelled lines and the meter's last counts are
    // not stretched over the whole plot.
    const int64_t mid = (static_cast<int64_t>(hi) + lo) / 2;
    // Worked out in 64 bits and clamped, so a trace near the end of the 32-bit range cannot wrap
    // around.
    LevelTop = static_cast<int32_t>(std::min<int64_t>(mid + FlatFitMargin, INT32_MAX));
    LevelBottom = static_cast<int32_t>(std::max<int64_t>(mid - FlatFitMargin, INT32_MIN));
  } else {
    // A fiftieth of the span is left free on each side: 5000000 gives 100000 above and below.
    const int32_t d = static_cast<int32_t>(span / 50);
    LevelTop = hi + d;
    LevelBottom = lo - d;
  }
  LevelFitZoom = true;
}

bool TFRAScreen::FreqInView(double f) const {
  const double s1 = Markers[kStartMarker].Pos, s2 = Markers[kStopMarker].Pos;
  // Either test is enough. The frequency comparison keeps a value equal to a marker's own inside,
  // even if rounding puts its computed position just beyond the marker's.
  return (FreqToPos(f) >= s1 || f >= Markers[kStartMarker].Freq) &&
         (FreqToPos(f) <= s2 || f <= Markers[kStopMarker].Freq);
}

bool TFRAScreen::WidenFreqView(double lo, double hi, double limitLo, double limitHi) {
  if (FreqInView(lo) && FreqInView(hi)) return false;
  const double s1 = Markers[kStartMarker].Pos, s2 = Markers[kStopMarker].Pos;
  const double a = FreqToPos(lo), b = FreqToPos(hi);
  // A twentieth of the joined range. For a view of 0.2 to 0.4 and a band of 0.5 to 0.6 it is 0.4 /
  // 20 = 0.02, which puts the stop at 0.62.
  const double spare = (std::fmax(b, s2) - std::fmin(a, s1)) / 20;
  // The stop first: the start is never set above it.
  if (!FreqInView(hi)) {
    if (b + spare < FreqToPos(limitHi)) {
      SetMarkerPos(kStopMarker, b + spare);
    } else {
      SetMarkerFreq(kStopMarker, limitHi);
    }
  }
  // Tested again after the stop has moved: in that example 0.5 is now in view, so the start stays
  // at 0.2.
  if (!FreqInView(lo)) {
    if (a - spare > FreqToPos(limitLo)) {
      SetMarkerPos(kStartMarker, a - spare);
    } else {
      SetMarkerFreq(kStartMarker, limitLo);
    }
  }
  FreqFitZoom = false;
  return true;
}

}  // namespace selvane
