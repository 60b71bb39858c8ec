// SPDX-License-Identifier: GPL-3.0-or-later
// One trace's vertices in picture pixels for the current view: its points
// read once from the shared buffer (the timer thread stores into it
// meanwhile, so everything works from that one reading), thinned to two
// vertices per column where points outnumber columns, placed from the
// trace's own ends however far outside the plot they lie. Kept between
// frames: worked out again only when the points read or the view changed,
// and the columns only when the view or the trace's range changed.
// Window thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "graph/fra_screen.h"
#include "qtgui/clipped_line.h"

namespace selvane {

// The column of frequency f (Hz) in the view and the row of a level (level
// units), saturated far outside the plot as the trace's vertices are.
int64_t ViewColumn(const TFRAScreen& s, double f);
int64_t LevelRow(const TFRAScreen& s, int32_t level);

class TTraceVertices {
 public:
  // Channel `ch` of `s`, whose layout is current; false when it has nothing
  // to draw (too few points, no forward span, no column to draw on).
  bool Update(const TFRAScreen& s, int ch);
  // Any trace: its points `data` from frequency startF to stopF (Hz);
  // `extremes`: its lowest and highest levels are kept (Lo, Hi); `cur`: the
  // point being measured, or -1; `shift`: level units its levels lose to be
  // shown (TFRAScreen::ShiftOf).
  bool Update(const TFRAScreen& s, const TChArray* data, double startF, double stopF, bool extremes, int32_t cur,
              int32_t shift = 0);

  // From the last vertex left of the plot to the first right of it.
  const std::vector<TPixel>& Points() const { return points_; }
  // Device pixels per logical pixel of the picture drawn; at other than 1
  // Fine() holds the same vertices in device pixels, placed from their
  // unrounded positions (TGraphCanvas::DeviceVertex), so a gentle slope
  // steps by device pixels, not by logical ones. Empty at ratio 1.
  void SetPixelRatio(double ratio);
  const std::vector<TPixel>& Fine() const { return fine_; }
  // The current-point line's column, when there is one.
  bool CurShown() const { return curShown_; }
  int64_t Cur() const { return cur_; }
  // The live trace's lowest and highest level (0x7FFFFFFF and -0x7FFFFFFF
  // for the overlay, which leaves the extremes alone).
  int32_t Lo() const { return lo_; }
  int32_t Hi() const { return hi_; }

 private:
  struct TKey {
    double startF, stopF;
    long double viewStart, viewDecades;
    double pixPerLevel;
    int plotLeft, plotWidth, plotRight, plotTop, plotBottom;
    int32_t levelTop;
    bool live;  // the live trace while sweeping: it shows the current point
    int32_t curPoint;
    bool operator==(const TKey&) const = default;
  };
  // What the columns depend on: the same for every frame of a sweep.
  struct TGeometryKey {
    double startF, stopF;
    long double viewStart, viewDecades;
    int plotLeft, plotWidth, plotRight;
    size_t points;
    bool operator==(const TGeometryKey&) const = default;
  };
  bool Columns(const TFRAScreen& s);
  bool Vertices(const TFRAScreen& s, bool extremes);

  TKey key_{};
  bool valid_ = false;
  std::vector<int32_t> levels_;  // the points as read
  std::vector<int32_t> reading_;

  TGeometryKey geometryKey_{};
  bool geometryValid_ = false;
  int64_t x0_ = 0, x1_ = 0;  // columns of the first and last point
  bool thinned_ = false;     // two vertices per column
  int vertices_ = 0;
  std::vector<int> pointColumn_;  // thinned: each point's column
  int first_ = 0;                 // the first vertex that can be seen
  long double dx_ = 0;            // columns from one vertex to the next
  std::vector<int64_t> vertexX_;  // columns of vertices first_, first_ + 1, ...

  std::vector<int32_t> vertexLevels_;  // kEmptyPoint where the trace ends
  std::vector<TPixel> points_;
  double ratio_ = 1;
  std::vector<TPixel> fine_;
  int64_t cur_ = 0;
  bool curShown_ = false;
  int32_t lo_ = 0x7FFFFFFF, hi_ = -0x7FFFFFFF;
};

}  // namespace selvane
