// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/trace_vertices.h"

#include <algorithm>
#include <cmath>

#include "qtgui/graph_canvas.h"
#include "values/scales.h"

namespace selvane {

namespace {

// RoundInt's rounding (nearest, ties to even) without a library call, for
// |v| < 2^52: every vertex row goes through it.
int64_t RoundNear(double v) {
  int64_t t = static_cast<int64_t>(v);          // toward zero
  const double f = v - static_cast<double>(t);  // exact at this size
  if (f > 0.5 || (f == 0.5 && (t & 1) != 0)) ++t;
  else if (f < -0.5 || (f == -0.5 && (t & 1) != 0)) --t;
  return t;
}

// Nearest, ties to even, saturated to the walk's coordinate limit: the
// vertices of a zoomed-in trace lie far outside the plot.
int64_t RoundWide(long double v) {
  if (v > -1e9L && v < 1e9L) return RoundNear(static_cast<double>(v));
  constexpr long double kLimit = static_cast<long double>(kPixelLimit);
  if (!(v > -kLimit)) return -kPixelLimit;
  if (v >= kLimit) return kPixelLimit;
  const long double fl = std::floor(v);
  const long double diff = v - fl;
  const int64_t r = static_cast<int64_t>(fl);
  return (diff > 0.5L || (diff == 0.5L && (r & 1) != 0)) ? r + 1 : r;
}

int64_t SatAdd(int64_t a, int64_t b) { return std::clamp(a + b, -kPixelLimit, kPixelLimit); }

// Column of a frequency in the current view, saturated far outside it.
int64_t ViewX(const TFRAScreen& s, double f) {
  const long double lg = std::log10(static_cast<long double>(f));
  return SatAdd(s.PlotLeft, RoundWide((lg - s.ViewLogStart) * s.PlotWidth / s.ViewDecades));
}

// Row of a level, as TFRAScreen::LevelToY without its 32-bit limit.
int64_t Row(const TFRAScreen& s, int32_t level) {
  const double g = s.LevelTop * s.PixPerLevel + s.PlotTop;
  const double y = g - level * s.PixPerLevel;
  return y > -1e9 && y < 1e9 ? RoundNear(y) : RoundWide(y);
}

}  // namespace

void TTraceVertices::SetPixelRatio(double ratio) {
  if (ratio == ratio_) return;
  ratio_ = ratio;
  valid_ = false;  // the fine vertices follow the ratio
}
int64_t ViewColumn(const TFRAScreen& s, double f) { return ViewX(s, f); }
int64_t LevelRow(const TFRAScreen& s, int32_t level) { return Row(s, level); }

bool TTraceVertices::Update(const TFRAScreen& s, int ch) {
  const TChannel& chan = s.Channels[ch];
  const bool live = ch == 0 && s.Sweeping;  // only then is the current point shown
  return Update(s, chan.Data.get(), chan.StartFreq, chan.StopFreq, ch == 0, live ? s.CurPoint.load() : -1,
                s.ShiftOf(chan));
}

bool TTraceVertices::Update(const TFRAScreen& s, const TChArray* points, double startF, double stopF, bool extremes,
                            int32_t cur, int32_t shift) {
  if (!points || points->Size() < 2) return false;
  // A trace swept from above its stop has no column span to draw it on.
  if (!(startF > 0) || !(stopF >= startF)) return false;
  const bool live = cur >= 0;
  const TKey key{startF,      stopF,     s.ViewLogStart, s.ViewDecades, s.PixPerLevel, s.PlotLeft,    s.PlotWidth,
                 s.PlotRight, s.PlotTop, s.PlotBottom,   s.LevelTop,    live,          live ? cur : 0};
  const TChArray& data = *points;
  // The levels as shown: `shift` (level units) less, in the level reference of the graph.
  reading_.resize(data.Size());
  for (size_t j = 0; j < reading_.size(); ++j) {
    const int32_t v = data.Get(j);
    reading_[j] = v == kEmptyPoint ? v : v - shift;
  }
  if (!valid_ || !(key_ == key) || levels_ != reading_) {
    key_ = key;
    levels_.swap(reading_);
    valid_ = Vertices(s, extremes);
  }
  return valid_;
}

bool TTraceVertices::Columns(const TFRAScreen& s) {
  const int last = static_cast<int>(levels_.size()) - 1;
  // Every vertex column follows from the trace's own two ends, however far
  // outside the view they lie; only the walk is limited to the plot.
  x0_ = ViewX(s, key_.startF);
  x1_ = ViewX(s, key_.stopF);
  const int64_t w = x1_ - x0_ + 1;
  if (w < 1) return false;  // a plot narrower than one column
  long double dx = static_cast<long double>(w - 1) / last;
  thinned_ = last >= w;
  pointColumn_.clear();
  if (thinned_) {
    const int columns = static_cast<int>(w);  // w <= last here
    pointColumn_.resize(static_cast<size_t>(last) + 1);
    for (int j = 0; j <= last; ++j) pointColumn_[j] = std::clamp(RoundInt(static_cast<double>(j * dx)), 0, columns - 1);
    dx = static_cast<long double>(w - 1) / (2 * w - 1);
    vertices_ = 2 * columns;
  } else {
    vertices_ = last + 1;
  }
  dx_ = dx;
  // The vertices that can be seen: from one left of the plot to the first
  // right of it (or of the trace's end).
  const int n = vertices_ - 1;
  first_ = n;
  if (dx != 0) first_ = static_cast<int>(std::clamp<int64_t>(RoundWide((s.PlotLeft - x0_) / dx) - 1, 1, n + 1)) - 1;
  const int64_t right = s.PlotRight + 1;
  vertexX_.clear();
  for (int j = first_; j <= n; ++j) {
    const int64_t x = SatAdd(x0_, RoundWide(j * dx));
    vertexX_.push_back(x);
    if (j > first_ && (x > x1_ || x > right)) break;
  }
  return true;
}

bool TTraceVertices::Vertices(const TFRAScreen& s, bool extremes) {
  const TGeometryKey gk{key_.startF,   key_.stopF,     key_.viewStart, key_.viewDecades,
                        key_.plotLeft, key_.plotWidth, key_.plotRight, levels_.size()};
  if (!geometryValid_ || !(geometryKey_ == gk)) {
    geometryKey_ = gk;
    geometryValid_ = Columns(s);
  }
  if (!geometryValid_) return false;
  const int last = static_cast<int>(levels_.size()) - 1;
  const bool live = key_.live;
  const int32_t curPoint = key_.curPoint;
  int cur = -1;
  int32_t lo = 0x7FFFFFFF, hi = -0x7FFFFFFF;

  // The vertex list holds levels; kEmptyPoint marks where the trace ends.
  vertexLevels_.assign(static_cast<size_t>(vertices_), kEmptyPoint);
  if (!thinned_) {
    for (int j = 0; j <= last; ++j) {
      if (live && j == curPoint) cur = j;
      const int32_t v = levels_[j];
      if (v == kEmptyPoint) break;
      vertexLevels_[j] = v;
      if (extremes) lo = std::min(lo, v), hi = std::max(hi, v);
    }
  } else {
    int col = -1;
    int32_t cmin = 0, cmax = 0, cfirst = 0, clast = 0;
    auto flush = [&] {
      if (col < 0) return;
      const bool rising = clast >= cfirst;
      vertexLevels_[2 * col] = rising ? cmin : cmax;
      vertexLevels_[2 * col + 1] = rising ? cmax : cmin;
    };
    for (int j = 0; j <= last; ++j) {
      const int cj = pointColumn_[j];
      if (live && j == curPoint) cur = 2 * cj - 1;
      const int32_t v = levels_[j];
      if (v == kEmptyPoint) break;
      if (cj != col) {
        flush();
        col = cj;
        cmin = cmax = cfirst = v;
      }
      cmin = std::min(cmin, v);
      cmax = std::max(cmax, v);
      clast = v;
      if (extremes) lo = std::min(lo, v), hi = std::max(hi, v);
    }
    flush();
  }
  lo_ = lo;
  hi_ = hi;

  points_.clear();
  fine_.clear();
  cur_ = 0;
  curShown_ = false;
  const double g = s.LevelTop * s.PixPerLevel + s.PlotTop;
  for (size_t k = 0; k < vertexX_.size(); ++k) {
    const int j = first_ + static_cast<int>(k);
    const int64_t x = vertexX_[k];
    if (k > 0 && j == cur) cur_ = x, curShown_ = true;
    if (k > 0 && points_.empty()) break;  // the line had nowhere to start
    if (vertexLevels_[j] == kEmptyPoint) {
      if (k == 0) continue;
      break;
    }
    points_.push_back({x, Row(s, vertexLevels_[j])});
    if (ratio_ != 1) {
      const double exactX = static_cast<double>(x0_) + static_cast<double>(j * dx_);
      const double exactY = g - vertexLevels_[j] * s.PixPerLevel;
      fine_.push_back({TGraphCanvas::DeviceVertex(exactX, ratio_), TGraphCanvas::DeviceVertex(exactY, ratio_)});
    }
  }
  return true;
}

}  // namespace selvane
