// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/draw_list.h"

#include <algorithm>

#include "qtgui/graph_canvas.h"

namespace selvane {

namespace {

bool Meets(const TClipBox& a, const TClipBox& b) { return !a.Intersect(b).Empty(); }

// An empty box adds nothing. Without these two tests a default box {0, 0, -1, -1} joined with {50,
// 60, 70, 80} would stretch to {0, 0, 70, 80}.
TClipBox Union(const TClipBox& a, const TClipBox& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The box around points first .. last of a polyline, both included.
TClipBox Around(const std::vector<TPixel>& p, size_t first, size_t last) {
  if (p.empty() || first >= p.size()) return {};
  // PolylineChange passes one index past the last moved vertex, which can lie beyond the end, and
  // the shorter of two recordings may not reach it at all.
  last = std::min(last, p.size() - 1);
  int64_t l = p[first].x, r = l, t = p[first].y, b = t;
  for (size_t i = first + 1; i <= last; ++i) {
    l = std::min(l, p[i].x), r = std::max(r, p[i].x);
    t = std::min(t, p[i].y), b = std::max(b, p[i].y);
  }
  // Vertices may lie as far out as 2^52 but a box holds ints. Stopping at 2^30 also leaves room to
  // widen the box by a pixel afterwards without overflow.
  auto narrow = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(1 << 30), 1 << 30)); };
  return {narrow(l), narrow(t), narrow(r), narrow(b)};
}

// Where two recordings of the same polyline differ: the segments on both
// sides of every vertex that moved, appeared or went.
TClipBox PolylineChange(const TDrawOp& was, const TDrawOp& is) {
  const std::vector<TPixel>& a = was.points;
  const std::vector<TPixel>& b = is.points;
  // A vertex moved when it moved in logical or in device pixels.
  auto same = [&](size_t i, size_t j) {
    // Device positions are compared only when both recordings have one for each vertex; otherwise
    // the logical positions decide alone.
    return a[i] == b[j] && (was.fine.size() != a.size() || is.fine.size() != b.size() || was.fine[i] == is.fine[j]);
  };
  const size_t common = std::min(a.size(), b.size());
  size_t first = 0;
  while (first < common && same(first, first)) ++first;
  if (first == common && a.size() == b.size() && was.fine.size() == is.fine.size()) return {};
  size_t last = std::max(a.size(), b.size()) - 1;
  // Matching from the end works only while equal indices mean the same vertex, so a line that grew
  // counts as changed from its first difference to its end. With 100 vertices of which only 40
  // moved, first and last both stop at 40 and the box spans vertices 39 to 41, old and new, so the
  // old segments are erased too.
  if (a.size() == b.size())
    while (last > first && same(last, last)) --last;
  const size_t from = first == 0 ? 0 : first - 1;
  TClipBox box = Union(Around(a, from, last + 1), Around(b, from, last + 1));
  // Device vertices lie within half a logical pixel of their logical ones.
  if (!was.fine.empty() || !is.fine.empty()) box = {box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
  return box.Intersect(is.clip);
}

}  // namespace

TDrawOp& TDrawList::Add() {
  // Growing the vector can move the entries, so the returned reference holds only until the next
  // call.
  if (used_ == ops_.size()) ops_.emplace_back();
  TDrawOp& op = ops_[used_++];
  // Everything but the kind, which the caller sets, goes back to its default. Comparison looks at
  // all fields, including those a kind does not use, so a leftover from an earlier frame would
  // make an unchanged call look changed.
  op.a = op.b = op.c = op.d = 0;
  op.color = op.color2 = 0;
  op.mode = 0;
  op.dotted = false;
  op.text.clear();
  op.points.clear();
  op.fine.clear();
  op.xs.clear();
  op.clip = {};
  op.bounds = {};
  return op;
}

bool TDrawList::operator==(const TDrawList& o) const {
  if (used_ != o.used_) return false;
  // Entries past used_ are leftovers of longer frames and take no part.
  for (size_t i = 0; i < used_; ++i)
    if (!(ops_[i] == o.ops_[i])) return false;
  return true;
}

void TDrawList::Play(TGraphCanvas& c, const TClipBox& box) const {
  c.SetClip(box);
  for (size_t i = 0; i < used_; ++i) {
    const TDrawOp& op = ops_[i];
    // Bounds that are too small would drop a call here that reaches into the box, leaving a gap in
    // the redrawn part.
    if (!Meets(op.bounds, box)) continue;
    const auto mode = static_cast<TGraphCanvas::Mode>(op.mode);
    switch (op.kind) {
      case TDrawOp::Kind::Fill: c.FillRect(op.a, op.b, op.c, op.d, op.color); break;
      case TDrawOp::Kind::HLine: c.HLine(op.a, op.b, op.c, op.color, mode, op.dotted); break;
      case TDrawOp::Kind::VLine: c.VLine(op.a, op.b, op.c, op.color, mode, op.dotted); break;
      case TDrawOp::Kind::Columns: c.ClearWithColumns(op.color, op.a, op.b, op.xs, op.color2); break;
      case TDrawOp::Kind::Text: c.TextOut(op.a, op.b, op.text, op.color, op.color2); break;
      case TDrawOp::Kind::Polyline:
        c.Polyline(op.points.data(), static_cast<int>(op.points.size()), op.color, op.clip,
                   op.fine.size() == op.points.size() ? op.fine.data() : nullptr);
        break;
      case TDrawOp::Kind::Polygon: {
        std::vector<QPoint> pts;
        for (const TPixel& p : op.points) pts.emplace_back(static_cast<int>(p.x), static_cast<int>(p.y));
        c.Polygon(pts.data(), static_cast<int>(pts.size()), op.color);
        break;
      }
    }
  }
  // Lift the limit again, so that later drawing on this canvas is not cut to the box.
  c.SetClip(c.Whole());
}

// Calls are paired by position. One inserted early shifts all that follow, which then mostly
// differ from their partners and report both extents: more is redrawn, but nothing is missed.
std::vector<TClipBox> TDrawList::Changes(const TDrawList& before, const TDrawList& now) {
  std::vector<TClipBox> boxes;
  const size_t common = std::min(before.used_, now.used_);
  for (size_t i = 0; i < common; ++i) {
    const TDrawOp& was = before.ops_[i];
    const TDrawOp& is = now.ops_[i];
    if (was == is) continue;
    // A new colour or clip can affect the whole line, so only moved vertices qualify for the
    // narrower box.
    const bool samePolyline = was.kind == TDrawOp::Kind::Polyline && is.kind == was.kind && was.color == is.color &&
                              was.clip == is.clip;
    if (samePolyline) {
      boxes.push_back(PolylineChange(was, is));
    } else {
      boxes.push_back(was.bounds);
      boxes.push_back(is.bounds);
    }
  }
  for (size_t i = common; i < before.used_; ++i) boxes.push_back(before.ops_[i].bounds);
  for (size_t i = common; i < now.used_; ++i) boxes.push_back(now.ops_[i].bounds);
  // Empty boxes must go, since RenderScreen takes any box in the result as a reason to draw.
  boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [](const TClipBox& b) { return b.Empty(); }), boxes.end());
  // Merge boxes that overlap or touch, until none do.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < boxes.size() && !merged; ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        // One pixel of growth makes neighbours meet: a box ending at column 9 and one starting at
        // column 10 become one.
        const TClipBox grown{boxes[i].left - 1, boxes[i].top - 1, boxes[i].right + 1, boxes[i].bottom + 1};
        if (!Meets(grown, boxes[j])) continue;
        boxes[i] = Union(boxes[i], boxes[j]);
        boxes.erase(boxes.begin() + static_cast<ptrdiff_t>(j));
        merged = true;
        // The joined box may now reach one already passed over, so the search starts afresh. Each
        // merge removes a box, which bounds the number of rounds.
        break;
      }
  }
  return boxes;
}

}  // namespace selvane
