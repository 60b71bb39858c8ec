// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing calls of one frame, recorded instead of drawn: comparing a
// frame's list with the last one's tells whether anything visible changed
// and where, and replaying the list inside a box redraws just that box.
// Window thread only.
#pragma once

#include <QRect>
#include <QString>
#include <vector>

#include "qtgui/clipped_line.h"
#include "values/colors.h"

namespace selvane {

class TGraphCanvas;

struct TDrawOp {
  enum class Kind { Fill, HLine, VLine, Columns, Text, Polyline, Polygon };
  Kind kind = Kind::Fill;
  // Fill: left, top, right, bottom; HLine: x0, x1, y; VLine: x, y0, y1;
  // Columns: y0, y1; Text: x, y, width.
  int a = 0, b = 0, c = 0, d = 0;
  TColor color = 0, color2 = 0;  // Text: text, brush; Columns: back, line
  int mode = 0;                  // the canvas's pen mode
  bool dotted = false;
  QString text;
  std::vector<TPixel> points;  // Polyline, Polygon
  // Polyline at a pixel ratio other than 1: the same vertices in device
  // pixels, from their unrounded positions (empty otherwise).
  std::vector<TPixel> fine;
  std::vector<int> xs;  // Columns
  TClipBox clip;        // Polyline
  TClipBox bounds;      // every pixel the call may touch
  bool operator==(const TDrawOp&) const = default;
};

class TDrawList {
 public:
  void Clear() { used_ = 0; }
  // A reused entry to fill in: its vectors keep their storage between frames.
  TDrawOp& Add();
  size_t Size() const { return used_; }
  const TDrawOp& operator[](size_t i) const { return ops_[i]; }
  bool operator==(const TDrawList& o) const;

  // Draws every call that touches `box`, limited to it, in recorded order.
  void Play(TGraphCanvas& c, const TClipBox& box) const;

  // The boxes where `now` may differ from `before`: the old and new extents
  // of every call that changed; of a polyline, only around the vertices that
  // moved. Overlapping boxes are merged.
  static std::vector<TClipBox> Changes(const TDrawList& before, const TDrawList& now);

 private:
  std::vector<TDrawOp> ops_;
  size_t used_ = 0;
};

}  // namespace selvane
