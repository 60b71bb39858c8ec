// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/graph_canvas.h"

#include <algorithm>
#include <cstring>

namespace selvane {

// Draws rectangles, lines, texts, traces and glyphs given in logical pixels, either appending each
// call to a draw list while a record is set or writing it to the image. Fills, lines and traces
// store their pixels straight into the image's memory, while texts and polygons go through a
// QPainter made on first use, so SetClip keeps one clip in logical pixels, device pixels and
// painter form. At ratio 1 logical and device pixels coincide and shorter paths are taken.
// Prepared texts and the trace buffers live in the caller's store, which must outlive the canvas
// and carries them on to the next one.
TGraphCanvas::TGraphCanvas(QImage& image, const QFont& font, TStore& store, QSize logical, double ratio)
    : image_(image),
      bits_(image.bits()),
      bytesPerLine_(image.bytesPerLine()),
      width_(logical.isEmpty() ? image.width() : logical.width()),
      height_(logical.isEmpty() ? image.height() : logical.height()),
      ratio_(ratio),
      unit_(ratio == 1),
      deviceWidth_(image.width()),
      deviceHeight_(image.height()),
      font_(font),
      metrics_(font),
      fontHeight_(metrics_.height()),
      store_(store),
      texts_(store.texts),
      clip_(Whole()),
      deviceClip_(DeviceBox(clip_)) {}

// Boxes include both ends, so the far edge is converted as the start of the next pixel, less one.
// Neighbouring logical boxes then meet in device pixels without gap or overlap: at ratio 2,
// columns 3 to 4 become 6 to 9. An empty box is returned early, before its ends are scaled.
TClipBox TGraphCanvas::DeviceBox(const TClipBox& b) const {
  if (unit_) return b;
  if (b.Empty()) return {};
  const TClipBox d{Dev(b.left), Dev(b.top), Dev(b.right + 1) - 1, Dev(b.bottom + 1) - 1};
  return d.Intersect({0, 0, deviceWidth_ - 1, deviceHeight_ - 1});
}

void TGraphCanvas::SetClip(const TClipBox& box) {
  clip_ = box.Intersect(Whole());
  deviceClip_ = DeviceBox(clip_);
  // Without a painter there is nothing more to do: Painter() applies the stored clip when it
  // creates one.
  if (!painter_) return;
  if (clip_ == Whole()) {
    painter_->setClipping(false);
  } else if (unit_) {
    painter_->setClipRect(QRect(QPoint(clip_.left, clip_.top), QPoint(clip_.right, clip_.bottom)));
  } else {
    // In logical units that land on the device clip's own edges: the texts
    // must stop exactly where the trace's pixels do.
    const TClipBox& d = deviceClip_;
    painter_->setClipRect(QRectF(d.left / ratio_, d.top / ratio_, (d.right - d.left + 1) / ratio_,
                                 (d.bottom - d.top + 1) / ratio_));
  }
}

// Created on the first text or polygon, so a canvas that only records or writes pixels never pays
// for it. SetClip runs after emplace because it returns early while no painter exists.
QPainter& TGraphCanvas::Painter() {
  if (!painter_) {
    painter_.emplace(&image_);
    painter_->setFont(font_);
    SetClip(clip_);
  }
  return *painter_;
}

// When this returns true, op_ points at the new entry and the caller still has to fill in its
// arguments. The bounds are cut to the whole picture, not to the current clip, which the entry
// does not keep.
bool TGraphCanvas::Recorded(TDrawOp::Kind kind, const TClipBox& bounds) {
  if (!record_) return false;
  op_ = &record_->Add();
  op_->kind = kind;
  op_->bounds = bounds.Intersect(Whole());
  return true;
}

// Right and bottom are exclusive, while the recorded bounds include their ends, hence the - 1: a
// fill from 10 to 20 covers columns 10 to 19.
void TGraphCanvas::FillRect(int left, int top, int right, int bottom, TColor c) {
  if (Recorded(TDrawOp::Kind::Fill, {left, top, right - 1, bottom - 1})) {
    op_->a = left, op_->b = top, op_->c = right, op_->d = bottom, op_->color = c;
    return;
  }
  PlotRect(Dev(left), Dev(top), Dev(right), Dev(bottom), ToRgb(c), Mode::Copy);
}

// Four fills of one pixel's thickness, recorded as four entries. The corners are painted twice,
// which is harmless because fills copy the colour.
void TGraphCanvas::FrameRect(int left, int top, int right, int bottom, TColor c) {
  FillRect(left, top, right, top + 1, c);
  FillRect(left, bottom - 1, right, bottom, c);
  FillRect(left, top, left + 1, bottom, c);
  FillRect(right - 1, top, right, bottom, c);
}

namespace {

inline void Plot(QRgb& px, QRgb rgb, TGraphCanvas::Mode mode) {
  switch (mode) {
    case TGraphCanvas::Mode::Copy: px = rgb; break;
    // The xor of two opaque colours has alpha 0, so alpha is forced back to full. The same xor
    // again restores an opaque pixel: 0xFF202020 with 0xFFC0C0C0 gives 0xFFE0E0E0, then
    // 0xFF202020.
    case TGraphCanvas::Mode::Xor: px = (px ^ rgb) | 0xFF000000u; break;
    case TGraphCanvas::Mode::Or: px = px | rgb; break;
  }
}

}  // namespace

// Takes device pixels with right and bottom exclusive, and is limited by the device clip, whose
// ends are inclusive.
void TGraphCanvas::PlotRect(int left, int top, int right, int bottom, QRgb rgb, Mode mode) {
  left = std::max(left, deviceClip_.left);
  top = std::max(top, deviceClip_.top);
  right = std::min(right, deviceClip_.right + 1);
  bottom = std::min(bottom, deviceClip_.bottom + 1);
  // std::fill must not get a reversed range. A reversed height needs no test, since the row loop
  // then does not run.
  if (right <= left) return;
  for (int y = top; y < bottom; ++y) {
    QRgb* row = Row(y);
    if (mode == Mode::Copy) {
      std::fill(row + left, row + right, rgb);
    } else {
      for (int x = left; x < right; ++x) Plot(row[x], rgb, mode);
    }
  }
}

// Covers x0 up to but not including x1, in either direction; equal ends draw nothing.
void TGraphCanvas::HLine(int x0, int x1, int y, TColor c, Mode mode, bool dotted) {
  if (record_) {
    // Bounds of the pixels really covered: from 10 to 5 they are 6 to 10. The entry itself keeps
    // the ends as the caller gave them.
    const int lo = x1 < x0 ? x1 + 1 : x0, hi = x1 < x0 ? x0 : x1 - 1;
    Recorded(TDrawOp::Kind::HLine, {lo, y, hi, y});
    op_->a = x0, op_->b = x1, op_->c = y, op_->color = c, op_->mode = static_cast<int>(mode), op_->dotted = dotted;
    return;
  }
  if (y < clip_.top || y > clip_.bottom) return;
  // A line from 10 to 5 becomes 6 to 11, so it paints 6 to 10 and still leaves out 5.
  if (x1 < x0) std::swap(x0, x1), ++x0, ++x1;  // still stops before the end point
  const int from = std::max(x0, clip_.left), to = std::min(x1, clip_.right + 1);
  const QRgb rgb = ToRgb(c);
  if (!unit_) {
    const int top = Dev(y), bottom = Dev(y + 1);
    if (!dotted) return PlotRect(Dev(from), top, Dev(to), bottom, rgb, mode);
    // Dots are counted from the line's own start, not from the clipped one, so a partial redraw
    // puts them on the same pixels as a full one. Each dot is a whole logical pixel, however many
    // device pixels that takes.
    for (int x = from; x < to; ++x)
      if (((x - x0) & 1) == 0) PlotRect(Dev(x), top, Dev(x + 1), bottom, rgb, mode);
    return;
  }
  QRgb* row = Row(y);
  for (int x = from; x < to; ++x)
    if (!dotted || ((x - x0) & 1) == 0) Plot(row[x], rgb, mode);
}

// The vertical twin of HLine: the end row is left out, a reversed line is turned round, and dots
// are counted from the unclipped top.
void TGraphCanvas::VLine(int x, int y0, int y1, TColor c, Mode mode, bool dotted) {
  if (record_) {
    const int lo = y1 < y0 ? y1 + 1 : y0, hi = y1 < y0 ? y0 : y1 - 1;
    Recorded(TDrawOp::Kind::VLine, {x, lo, x, hi});
    op_->a = x, op_->b = y0, op_->c = y1, op_->color = c, op_->mode = static_cast<int>(mode), op_->dotted = dotted;
    return;
  }
  if (x < clip_.left || x > clip_.right) return;
  if (y1 < y0) std::swap(y0, y1), ++y0, ++y1;
  const int from = std::max(y0, clip_.top), to = std::min(y1, clip_.bottom + 1);
  const QRgb rgb = ToRgb(c);
  if (!unit_) {
    const int left = Dev(x), right = Dev(x + 1);
    if (!dotted) return PlotRect(left, Dev(from), right, Dev(to), rgb, mode);
    for (int y = from; y < to; ++y)
      if (((y - y0) & 1) == 0) PlotRect(left, Dev(y), right, Dev(y + 1), rgb, mode);
    return;
  }
  for (int y = from; y < to; ++y)
    if (!dotted || ((y - y0) & 1) == 0) Plot(Row(y)[x], rgb, mode);
}

// Paints everything inside the clip, not just the plot: rows y0 to y1 - 1 get the background with
// the columns, the other rows the background alone.
void TGraphCanvas::ClearWithColumns(TColor back, int y0, int y1, const std::vector<int>& xs, TColor line) {
  if (Recorded(TDrawOp::Kind::Columns, Whole())) {
    op_->a = y0, op_->b = y1, op_->color = back, op_->color2 = line, op_->xs = xs;
    return;
  }
  const TClipBox& box = deviceClip_;
  if (box.Empty()) return;
  // One prepared row copied down the plot: memcpy outruns a fill plus the
  // column pixels written row by row.
  const QRgb bg = ToRgb(back);
  std::vector<QRgb> plotRow(static_cast<size_t>(deviceWidth_), bg);
  for (int x : xs)
    if (x >= 0 && x < width_) {
      if (unit_) {
        plotRow[x] = ToRgb(line);
      } else {
        // The scaled right edge is held to the image width so that the last column cannot write
        // past the row buffer.
        std::fill(plotRow.begin() + Dev(x), plotRow.begin() + std::min(Dev(x + 1), deviceWidth_), ToRgb(line));
      }
    }
  const int left = box.left, top = Dev(y0), bottom = Dev(y1);
  const size_t bytes = static_cast<size_t>(box.right - left + 1) * sizeof(QRgb);
  for (int y = box.top; y <= box.bottom; ++y) {
    if (y >= top && y < bottom) {
      std::memcpy(Row(y) + left, plotRow.data() + left, bytes);
    } else {
      std::fill(Row(y) + left, Row(y) + box.right + 1, bg);
    }
  }
}

// The key is the text alone, although the layout and width depend on font and ratio, so one store
// must not mix them. A later call may clear or grow the table; use the returned reference before
// calling again.
const TGraphCanvas::TPreparedText& TGraphCanvas::Prepared(const QString& s) {
  auto it = texts_.find(s);
  if (it == texts_.end()) {
    if (texts_.size() > 512) texts_.clear();  // readouts change; keep the cache small
    QStaticText st(s);
    // Keeps Qt from reading a label that looks like markup as rich text.
    st.setTextFormat(Qt::PlainText);
    st.prepare(QTransform::fromScale(ratio_, ratio_), font_);  // as the painter will draw it
    it = texts_.insert(s, {st, metrics_.horizontalAdvance(s)});
  }
  return *it;
}

// Goes through the cache, so a text measured first and drawn afterwards is laid out once.
int TGraphCanvas::TextWidth(const QString& s) { return Prepared(s).width; }

void TGraphCanvas::TextOut(int x, int y, const QString& s, TColor text, TColor brush) {
  const TPreparedText& t = Prepared(s);
  // Smoothed glyphs may reach a little past their cell.
  if (Recorded(TDrawOp::Kind::Text, {x - 3, y - 3, x + t.width + 3, y + fontHeight_ + 3})) {
    op_->a = x, op_->b = y, op_->c = t.width, op_->text = s, op_->color = text, op_->color2 = brush;
    return;
  }
  // Tests the same widened box that is recorded, so glyph edges just outside the cell are still
  // drawn when only they fall inside the clip.
  if (clip_.Intersect({x - 3, y - 3, x + t.width + 3, y + fontHeight_ + 3}).Empty()) return;
  // The cell is filled first, as the glyphs go on top. Nothing is recorded here, because this
  // point is reached only without a record.
  FillRect(x, y, x + t.width, y + fontHeight_, brush);
  QPainter& p = Painter();
  p.setPen(QColor(ToRgb(text)));
  p.drawStaticText(x, y, t.text);
}

// `fine` optionally gives the same vertices in device pixels; they are used only when the ratio is
// not 1. A single point draws one dot, and no points draw nothing.
void TGraphCanvas::Polyline(const TPixel* points, int count, TColor c, const TClipBox& clip, const TPixel* fine) {
  if (record_) {
    TClipBox around;
    if (count > 0) {
      int64_t l = points[0].x, r = l, t = points[0].y, b = t;
      for (int i = 1; i < count; ++i) {
        l = std::min(l, points[i].x), r = std::max(r, points[i].x);
        t = std::min(t, points[i].y), b = std::max(b, points[i].y);
      }
      // Vertices are 64-bit and may lie far outside the picture. Holding them to 2^30 lets them
      // fit an int with room for the extra pixel of `grow`.
      auto narrow = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(1 << 30), 1 << 30)); };
      // Device vertices lie within half a logical pixel of their logical ones.
      const int grow = fine ? 1 : 0;
      around = TClipBox{narrow(l) - grow, narrow(t) - grow, narrow(r) + grow, narrow(b) + grow}.Intersect(clip);
    }
    Recorded(TDrawOp::Kind::Polyline, around);
    op_->points.assign(points, points + count);
    if (fine) op_->fine.assign(fine, fine + count);
    op_->color = c;
    op_->clip = clip;
    return;
  }
  if (count < 1) return;
  const QRgb rgb = ToRgb(c);
  if (!unit_) return DevicePolyline(points, count, rgb, clip, fine);
  const TClipBox box = clip.Intersect(clip_);
  if (box.Empty()) return;
  std::vector<TClippedWalk>& walks = store_.walks;
  // Clearing keeps the capacity, so later traces reuse the memory.
  walks.clear();
  int64_t steep = 0;
  for (int k = 0; k + 1 < count; ++k) {
    TClippedWalk w;
    if (!w.Prepare(points[k], points[k + 1], box)) continue;
    if (!w.xMajor) steep += w.Pixels();
    walks.push_back(w);
  }
  WriteWalks(rgb, box, steep);
  // The last vertex is written separately, which also makes a one-point trace visible.
  const TPixel& end = points[count - 1];
  if (box.Contains(end.x, end.y)) Row(static_cast<int>(end.y))[end.x] = rgb;
}

void TGraphCanvas::DevicePolyline(const TPixel* points, int count, QRgb rgb, const TClipBox& clip, const TPixel* fine) {
  const TClipBox box = DeviceBox(clip.Intersect(clip_));
  if (box.Empty()) return;
  // Each segment walked once more for every further device pixel of the
  // pen across its direction of travel. Each walk owns its pixels whatever
  // the box, so pieces still add up to the whole.
  const int pen = PenWidth(ratio_);
  auto device = [&](int k) {
    if (fine)
      return TPixel{std::clamp(fine[k].x, -kPixelLimit, kPixelLimit), std::clamp(fine[k].y, -kPixelLimit, kPixelLimit)};
    return TPixel{DeviceVertex(points[k].x, ratio_), DeviceVertex(points[k].y, ratio_)};
  };
  std::vector<TClippedWalk>& walks = store_.walks;
  walks.clear();
  int64_t steep = 0;
  TPixel a = device(0);
  for (int k = 0; k + 1 < count; ++k) {
    const TPixel b = device(k + 1);
    const bool xMajor = std::abs(b.x - a.x) >= std::abs(b.y - a.y);
    for (int across = 0; across < pen; ++across) {
      // The pen widens downwards for flat segments and to the right for steep ones: with a pen of
      // 2, (0,0) to (10,4) is walked again as (0,1) to (10,5).
      const TPixel shift{xMajor ? 0 : across, xMajor ? across : 0};
      TClippedWalk w;
      if (!w.Prepare({a.x + shift.x, a.y + shift.y}, {b.x + shift.x, b.y + shift.y}, box)) continue;
      if (!w.xMajor) steep += w.Pixels();
      walks.push_back(w);
    }
    a = b;
  }
  WriteWalks(rgb, box, steep);
  // The end pixel, as wide as the pen both ways.
  for (int64_t y = a.y; y < a.y + pen; ++y)
    for (int64_t x = a.x; x < a.x + pen; ++x)
      if (box.Contains(x, y)) Row(static_cast<int>(y))[x] = rgb;
}

// Writes the prepared walks in one colour, so their order does not matter and overlapping pixels
// may be merged. `steep` is the pixel count of the walks that are not x-major; in a box of 800 by
// 400, merging starts above 40000.
void TGraphCanvas::WriteWalks(QRgb rgb, const TClipBox& box, int64_t steep) {
  QRgb* bits = reinterpret_cast<QRgb*>(bits_);
  const ptrdiff_t stride = bytesPerLine_ / static_cast<qsizetype>(sizeof(QRgb));
  const std::vector<TClippedWalk>& walks = store_.walks;
  // Steep walks write one pixel per row, a cache line each. Where they cover
  // much of the box (a zoom that every segment crosses), their vertical runs
  // are gathered and merged column by column, so no pixel is written twice
  // and each run is a plain strided store.
  const bool merged = steep > box.Area() / 8;
  std::vector<TClippedWalk::TRun>& runs = store_.runs;
  runs.clear();
  for (const TClippedWalk& w : walks) {
    // Only walks at least four times as long as they are wide are gathered; others have short runs
    // in each column and are written directly.
    if (!merged || w.xMajor || w.longSide < 4 * w.shortSide) {
      w.Write(bits, 0, 1, stride, rgb);
      continue;
    }
    w.Runs([&](TClippedWalk::TRun r) {
      // An upward run starts at its bottom row: from row 20 with length 5 it covers 16 to 20, so
      // its start becomes 16.
      if (w.smajor < 0) r.major -= r.length - 1;  // top row first
      runs.push_back(r);
    });
  }
  std::sort(runs.begin(), runs.end(), [](const TClippedWalk::TRun& a, const TClippedWalk::TRun& b) {
    return a.minor != b.minor ? a.minor < b.minor : a.major < b.major;
  });
  // Merge the runs of each column into disjoint ones.
  std::vector<TColumnRun>& columns = store_.columns;
  columns.clear();
  // Sorting put the runs of a column together by top row, so one pass suffices. Rows 5 to 9 and 8
  // to 12 become 5 up to 13, exclusive; runs that merely touch are joined too.
  for (size_t i = 0; i < runs.size();) {
    TColumnRun m{runs[i].minor, runs[i].major, runs[i].major + runs[i].length};
    for (++i; i < runs.size() && runs[i].minor == m.x && runs[i].major <= m.y1; ++i)
      m.y1 = std::max(m.y1, runs[i].major + runs[i].length);
    columns.push_back(m);
  }
  // Band by band of rows: a band's lines and pages stay cached while every
  // column writes its part.
  constexpr int kBand = 16;
  for (int top = box.top; !columns.empty() && top <= box.bottom; top += kBand) {
    const int64_t end = std::min(box.bottom + 1, top + kBand);
    for (const TColumnRun& r : columns) {
      // Cuts the run to this band; where it lies wholly outside, the count is zero or negative and
      // nothing is written.
      const int64_t y0 = std::max<int64_t>(r.y0, top), y1 = std::min(r.y1, end);
      QRgb* p = Row(static_cast<int>(y0)) + r.x;
      for (int64_t n = y1 - y0; n > 0; --n, p += stride) *p = rgb;
    }
  }
}

void TGraphCanvas::Polygon(const QPoint* points, int count, TColor c) {
  if (record_) {
    TClipBox around;
    for (int i = 0; i < count; ++i) {
      const QPoint& p = points[i];
      // One pixel is added on each side for the outline, which is drawn around the vertices as
      // well as the filled inside.
      around = i == 0 ? TClipBox{p.x() - 1, p.y() - 1, p.x() + 1, p.y() + 1}
                      : TClipBox{std::min(around.left, p.x() - 1), std::min(around.top, p.y() - 1),
                                 std::max(around.right, p.x() + 1), std::max(around.bottom, p.y() + 1)};
    }
    Recorded(TDrawOp::Kind::Polygon, around);
    for (int i = 0; i < count; ++i) op_->points.push_back({points[i].x(), points[i].y()});
    op_->color = c;
    return;
  }
  QPainter& p = Painter();
  p.setBrush(QColor(ToRgb(c)));
  if (unit_) {
    p.setPen(QPen(QColor(ToRgb(c)), 0));
    p.drawPolygon(points, count);
  } else {
    // The outline a logical pixel wide around the vertices' pixel centres:
    // the glyph covers the device pixels of the logical ones it covers at
    // ratio 1, with smooth edges between them.
    p.setPen(QPen(QColor(ToRgb(c)), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.translate(0.5, 0.5);
    p.drawPolygon(points, count);
    // The painter is shared with later texts and polygons, so the shift is undone here and the
    // brush is reset below.
    p.translate(-0.5, -0.5);
  }
  p.setBrush(Qt::NoBrush);
}

}  // namespace selvane
