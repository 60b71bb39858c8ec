// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/vector_drawing.h"

#include <QFontMetricsF>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "qtgui/graph_canvas.h"

namespace selvane {

namespace {

using Mode = TGraphCanvas::Mode;

QColor Colour(TColor c) { return QColor(ToRgb(c)); }

// The pixels of a line call: along one axis from `from` to `to` - 1 at
// `fixed` on the other, every second one from `start` when dotted.
struct TLinePixels {
  bool horizontal = true;
  int fixed = 0, from = 0, to = 0, start = 0;
  bool dotted = false;
  // With from = start = 10 and to = 15, a dotted line has pixels 10, 12 and 14.
  bool Has(int i) const { return i >= from && i < to && (!dotted || ((i - start) & 1) == 0); }
};

// An HLine keeps its ends in a and b and its row in c; a VLine keeps its column in a and its ends
// in b and c.
TLinePixels LineOf(const TDrawOp& op) {
  TLinePixels l;
  l.horizontal = op.kind == TDrawOp::Kind::HLine;
  l.fixed = op.kind == TDrawOp::Kind::HLine ? op.c : op.a;
  int a = op.kind == TDrawOp::Kind::HLine ? op.a : op.b, b = op.kind == TDrawOp::Kind::HLine ? op.b : op.c;
  // From 10 to 5 the line covers 10 down to 6; swapping and adding one gives the same pixels as
  // the half-open range 6 to 11.
  if (b < a) std::swap(a, b), ++a, ++b;  // as the canvas: still stops before the end point
  l.from = a, l.to = b, l.start = a, l.dotted = op.dotted;
  return l;
}

void Apply(QRgb& px, QRgb rgb, Mode mode) {
  switch (mode) {
    case Mode::Copy: px = rgb; break;
    // Xor of two opaque colours clears the alpha byte, so it is set again.
    case Mode::Xor: px = (px ^ rgb) | 0xFF000000u; break;
    case Mode::Or: px = px | rgb; break;
  }
}

// The colours along `line` after the fills, lines and text cells drawn
// before it (texts' glyphs, traces and marker glyphs left out); index 0 is
// pixel line.from.
std::vector<QRgb> Beneath(const TLinePixels& line, const std::vector<const TDrawOp*>& before, int fontHeight) {
  std::vector<QRgb> px(static_cast<size_t>(std::max(0, line.to - line.from)), qRgb(0, 0, 0));
  // A rectangle [l, r) x [t, b) in picture coordinates, onto the strip.
  auto rect = [&](int l, int t, int r, int b, QRgb rgb) {
    // One axis of the rectangle runs along the strip and is clipped to it; the other must contain
    // the line's fixed coordinate, or nothing is touched.
    const int lo = line.horizontal ? l : t, hi = line.horizontal ? r : b;
    const int across0 = line.horizontal ? t : l, across1 = line.horizontal ? b : r;
    if (line.fixed < across0 || line.fixed >= across1) return;
    for (int i = std::max(lo, line.from); i < std::min(hi, line.to); ++i) px[i - line.from] = rgb;
  };
  for (const TDrawOp* op : before) {
    switch (op->kind) {
      case TDrawOp::Kind::Fill: rect(op->a, op->b, op->c, op->d, ToRgb(op->color)); break;
      case TDrawOp::Kind::Text: rect(op->a, op->b, op->a + op->c, op->b + fontHeight, ToRgb(op->color2)); break;
      case TDrawOp::Kind::Columns:
        std::fill(px.begin(), px.end(), ToRgb(op->color));
        for (int x : op->xs) rect(x, op->a, x + 1, op->b, ToRgb(op->color2));
        break;
      case TDrawOp::Kind::HLine:
      case TDrawOp::Kind::VLine: {
        const TLinePixels other = LineOf(*op);
        const auto mode = static_cast<Mode>(op->mode);
        for (int i = line.from; i < line.to; ++i) {
          // The pixel of this strip, in the other line's terms.
          const bool parallel = other.horizontal == line.horizontal;
          // Parallel lines meet only when they share the same row or column. Crossing lines meet
          // in one pixel, and only if the other line really has a pixel there, which a dotted one
          // may not.
          const bool hit = parallel ? other.fixed == line.fixed && other.Has(i)
                                    : i == other.fixed && other.Has(line.fixed);
          if (hit) Apply(px[i - line.from], ToRgb(op->color), mode);
        }
        break;
      }
      default: break;
    }
  }
  return px;
}

// The line's pixels from i0 to i1 (both drawn), as a rectangle or dashes.
void PaintLinePiece(QPainter& p, const TLinePixels& l, int i0, int i1, QRgb rgb) {
  const QColor c(rgb);
  if (!l.dotted) {
    // Both ends are drawn, hence the + 1: pixels 3 to 5 make a rectangle 3 long.
    const QRectF r = l.horizontal ? QRectF(i0, l.fixed, i1 - i0 + 1, 1) : QRectF(l.fixed, i0, 1, i1 - i0 + 1);
    p.fillRect(r, c);
    return;
  }
  // Dash lengths count in pen widths, so this is one pixel on, one off. The flat cap matters: a
  // square one would lengthen each dash and close the gaps. The pattern starts at i0, which must
  // therefore be a drawn pixel.
  QPen pen(c, 1, Qt::CustomDashLine, Qt::FlatCap);
  pen.setDashPattern({1, 1});
  p.setPen(pen);
  // The middle of the pixel row or column, so that a pen of width 1 covers exactly that one.
  const double f = l.fixed + 0.5;
  if (l.horizontal) {
    p.drawLine(QPointF(i0, f), QPointF(i1 + 1, f));
  } else {
    p.drawLine(QPointF(f, i0), QPointF(f, i1 + 1));
  }
}

// Turns Xor and Or into plain colours: Beneath works out what the earlier operations left along
// the line, Apply combines it with the line's colour, and neighbours with equal results are
// painted as one piece. Copy needs none of this, since its result does not depend on what lies
// below.
void PaintLine(QPainter& p, const TDrawOp& op, const std::vector<const TDrawOp*>& before, int fontHeight) {
  const TLinePixels l = LineOf(op);
  if (l.to <= l.from) return;
  const auto mode = static_cast<Mode>(op.mode);
  const QRgb rgb = ToRgb(op.color);
  if (mode == Mode::Copy) {
    PaintLinePiece(p, l, l.from, l.to - 1, rgb);
    return;
  }
  // Pieces of one resulting colour each.
  std::vector<QRgb> px = Beneath(l, before, fontHeight);
  int first = -1, last = -1;
  QRgb colour = 0;
  // Runs one step past the last pixel to close the open piece. Results A A B B B from pixel 0 give
  // the pieces 0 to 1 and 2 to 4. The gaps of a dotted line neither end a piece nor move `last`,
  // so pieces start and end on drawn pixels.
  for (int i = l.from; i <= l.to; ++i) {
    const bool drawn = i < l.to && l.Has(i);
    QRgb here = 0;
    if (drawn) {
      here = px[i - l.from];
      Apply(here, rgb, mode);
    }
    if (first >= 0 && (i == l.to || (drawn && here != colour))) {
      PaintLinePiece(p, l, first, last, colour);
      first = -1;
    }
    if (drawn && first < 0) first = i, colour = here;
    if (drawn) last = i;
  }
}

// Segment a -> b cut to the box (Liang-Barsky); false when nothing is left.
bool Cut(QPointF& a, QPointF& b, const QRectF& box) {
  double t0 = 0, t1 = 1;
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  // One entry per side: left, right, top, bottom. A negative p means the segment heads inward
  // across that side and can raise t0; a positive one means it heads out and can lower t1. From x
  // = -10 to 10 with a box from 0 to 8, t0 = 10/20 and t1 = 18/20, which leaves x = 0 to 8.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this side: either wholly outside it or not limited by it.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  const QPointF from = a + (b - a) * t0, to = a + (b - a) * t1;
  a = from, b = to;
  return true;
}

void PaintPolyline(QPainter& p, const TDrawOp& op) {
  const TClipBox& c = op.clip;
  if (c.Empty() || op.points.empty()) return;
  // The clip box includes its right and bottom pixels: left 10 and right 19 make a width of 10.
  const QRectF box(c.left, c.top, c.right - c.left + 1, c.bottom - c.top + 1);
  QPen pen(Colour(op.color), 1, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  auto centre = [](const TPixel& v) { return QPointF(static_cast<double>(v.x) + 0.5, static_cast<double>(v.y) + 0.5); };
  QPolygonF run;
  auto flush = [&] {
    if (run.size() >= 2) p.drawPolyline(run);
    run.clear();
  };
  for (size_t k = 0; k + 1 < op.points.size(); ++k) {
    QPointF a = centre(op.points[k]), b = centre(op.points[k + 1]);
    const QPointF wasA = a, wasB = b;
    if (!Cut(a, b, box)) {
      flush();
      continue;
    }
    // A start moved by the cut means the trace has just entered the box, so a new run begins; an
    // end moved by it closes the run. Segments in between stay joined in one polyline, and parts
    // outside are not bridged along the edge.
    if (a != wasA || run.isEmpty()) {
      flush();
      run << a;
    }
    run << b;
    if (b != wasB) flush();
  }
  flush();
}

}  // namespace

// Replays the lists in order. `before` collects pointers to the operations across all lists, so
// the lists must not change during the call.
void PaintDrawing(QPainter& p, const std::vector<const TDrawList*>& lists, const QFont& font) {
  p.setFont(font);
  const QFontMetricsF metrics(font);
  const int fontHeight = QFontMetrics(font).height();
  std::vector<const TDrawOp*> before;
  for (const TDrawList* list : lists)
    for (size_t i = 0; i < list->Size(); ++i) {
      const TDrawOp& op = (*list)[i];
      switch (op.kind) {
        case TDrawOp::Kind::Fill:
          if (op.c > op.a && op.d > op.b) p.fillRect(QRectF(op.a, op.b, op.c - op.a, op.d - op.b), Colour(op.color));
          break;
        case TDrawOp::Kind::Columns:
          p.fillRect(QRectF(op.bounds.left, op.bounds.top, op.bounds.right - op.bounds.left + 1,
                            op.bounds.bottom - op.bounds.top + 1),
                     Colour(op.color));
          for (int x : op.xs) p.fillRect(QRectF(x, op.a, 1, op.b - op.a), Colour(op.color2));
          break;
        case TDrawOp::Kind::HLine:
        case TDrawOp::Kind::VLine: PaintLine(p, op, before, fontHeight); break;
        case TDrawOp::Kind::Text:
          p.fillRect(QRectF(op.a, op.b, op.c, fontHeight), Colour(op.color2));
          p.setPen(Colour(op.color));
          // drawText takes the baseline, while op.b is the top of the text cell, hence the ascent.
          p.drawText(QPointF(op.a, op.b + metrics.ascent()), op.text);
          break;
        case TDrawOp::Kind::Polyline: PaintPolyline(p, op); break;
        case TDrawOp::Kind::Polygon: {
          QPolygonF shape;
          for (const TPixel& v : op.points)
            shape << QPointF(static_cast<double>(v.x) + 0.5, static_cast<double>(v.y) + 0.5);
          p.setPen(QPen(Colour(op.color), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
          p.setBrush(Colour(op.color));
          p.drawPolygon(shape);
          p.setBrush(Qt::NoBrush);
          break;
        }
      }
      // Added only after painting, so a line is combined with what came before it and not with
      // itself.
      before.push_back(&op);
    }
}

}  // namespace selvane
