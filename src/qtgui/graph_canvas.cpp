#include "qtgui/graph_canvas.h"

#include <algorithm>
#include <cstring>

namespace selvane {

TGraphCanvas::TGraphCanvas(QImage& image, const QFont& font, TTextCache& texts)
    : image_(image),
      bits_(image.bits()),
      bytesPerLine_(image.bytesPerLine()),
      width_(image.width()),
      height_(image.height()),
      font_(font),
      metrics_(font),
      fontHeight_(metrics_.height()),
      texts_(texts) {}

QPainter& TGraphCanvas::Painter() {
  if (!painter_) {
    painter_.emplace(&image_);
    painter_->setFont(font_);
  }
  return *painter_;
}

void TGraphCanvas::FillRect(int left, int top, int right, int bottom, TColor c) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width_);
  bottom = std::min(bottom, height_);
  if (right <= left) return;
  const QRgb rgb = ToRgb(c);
  for (int y = top; y < bottom; ++y) std::fill(Row(y) + left, Row(y) + right, rgb);
}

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
    case TGraphCanvas::Mode::Xor: px = (px ^ rgb) | 0xFF000000u; break;
    case TGraphCanvas::Mode::Or: px = px | rgb; break;
  }
}

}  // namespace

void TGraphCanvas::HLine(int x0, int x1, int y, TColor c, Mode mode, bool dotted) {
  if (y < 0 || y >= height_) return;
  if (x1 < x0) std::swap(x0, x1), ++x0, ++x1;  // still stops before the end point
  const int from = std::max(x0, 0), to = std::min(x1, width_);
  QRgb* row = Row(y);
  const QRgb rgb = ToRgb(c);
  for (int x = from; x < to; ++x)
    if (!dotted || ((x - x0) & 1) == 0) Plot(row[x], rgb, mode);
}

void TGraphCanvas::VLine(int x, int y0, int y1, TColor c, Mode mode, bool dotted) {
  if (x < 0 || x >= width_) return;
  if (y1 < y0) std::swap(y0, y1), ++y0, ++y1;
  const int from = std::max(y0, 0), to = std::min(y1, height_);
  const QRgb rgb = ToRgb(c);
  for (int y = from; y < to; ++y)
    if (!dotted || ((y - y0) & 1) == 0) Plot(Row(y)[x], rgb, mode);
}

void TGraphCanvas::ClearWithColumns(TColor back, int y0, int y1, const std::vector<int>& xs, TColor line) {
  // One prepared row copied down the plot: memcpy outruns a fill plus the
  // column pixels written row by row.
  const QRgb bg = ToRgb(back);
  std::vector<QRgb> plotRow(static_cast<size_t>(width_), bg);
  for (int x : xs)
    if (x >= 0 && x < width_) plotRow[x] = ToRgb(line);
  const size_t bytes = static_cast<size_t>(width_) * sizeof(QRgb);
  for (int y = 0; y < height_; ++y) {
    if (y >= y0 && y < y1) {
      std::memcpy(Row(y), plotRow.data(), bytes);
    } else {
      std::fill(Row(y), Row(y) + width_, bg);
    }
  }
}

const TGraphCanvas::TPreparedText& TGraphCanvas::Prepared(const QString& s) {
  auto it = texts_.find(s);
  if (it == texts_.end()) {
    if (texts_.size() > 512) texts_.clear();  // readouts change; keep the cache small
    QStaticText st(s);
    st.setTextFormat(Qt::PlainText);
    st.prepare(QTransform(), font_);
    it = texts_.insert(s, {st, metrics_.horizontalAdvance(s)});
  }
  return *it;
}

int TGraphCanvas::TextWidth(const QString& s) { return Prepared(s).width; }

void TGraphCanvas::TextOut(int x, int y, const QString& s, TColor text, TColor brush) {
  const TPreparedText& t = Prepared(s);
  FillRect(x, y, x + t.width, y + fontHeight_, brush);
  QPainter& p = Painter();
  p.setPen(QColor(ToRgb(text)));
  p.drawStaticText(x, y, t.text);
}

void TGraphCanvas::Polyline(const QPoint* points, int count, TColor c, const QRect& clip) {
  if (count < 1) return;
  const QRect box = clip.intersected(QRect(0, 0, width_, height_));
  const int left = box.left(), right = box.right(), top = box.top(), bottom = box.bottom();
  const QRgb rgb = ToRgb(c);
  auto plot = [&](int x, int y) {
    if (x >= left && x <= right && y >= top && y <= bottom) Row(y)[x] = rgb;
  };
  for (int k = 0; k + 1 < count; ++k) {
    int x = points[k].x(), y = points[k].y();
    const int x1 = points[k + 1].x(), y1 = points[k + 1].y();
    // A segment wholly on one side of the clip box draws nothing.
    if ((x < left && x1 < left) || (x > right && x1 > right) || (y < top && y1 < top) || (y > bottom && y1 > bottom))
      continue;
    const int dx = std::abs(x1 - x), sx = x < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y), sy = y < y1 ? 1 : -1;
    int err = dx + dy;
    while (x != x1 || y != y1) {  // Bresenham, stopping before the end point
      plot(x, y);
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
  }
  plot(points[count - 1].x(), points[count - 1].y());
}

void TGraphCanvas::Polygon(const QPoint* points, int count, TColor c) {
  QPainter& p = Painter();
  p.setPen(QPen(QColor(ToRgb(c)), 0));
  p.setBrush(QColor(ToRgb(c)));
  p.drawPolygon(points, count);
  p.setBrush(Qt::NoBrush);
}

}  // namespace selvane
