/*
 * Draws the basic shapes of a picture into a QImage. Rectangles, straight lines and single pixels
 * are written directly into the scan lines as 32-bit QRgb values, so the image must have such a
 * format, and they are clipped to it by hand. Text, polylines and polygons go through a QPainter
 * made for the one call. Right and bottom edges and the end points of straight lines are not
 * drawn, so adjoining shapes do not overlap.
 */
#include "graph/graph_canvas.h"

#include <algorithm>

namespace selvane {

// fontHeight_ is read from metrics_, so metrics_ must stay declared before it in the class.
TGraphCanvas::TGraphCanvas(QImage& image, const QFont& font)
    : image_(image), font_(font), metrics_(font), fontHeight_(metrics_.height()) {}

void TGraphCanvas::FillRect(int left, int top, int right, int bottom, TColor c) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, image_.width());
  bottom = std::min(bottom, image_.height());
  const QRgb rgb = ToRgb(c);
  for (int y = top; y < bottom; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
    // The max makes a rectangle that is inverted or wholly off the image an empty range: left 20
    // with right clipped to 10 fills from 20 to 20.
    std::fill(row + left, row + std::max(left, right), rgb);
  }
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
    // XOR of two opaque pixels would clear the alpha, so it is set again. Drawing the same line
    // twice restores the colours beneath.
    case TGraphCanvas::Mode::Xor: px = (px ^ rgb) | 0xFF000000u; break;
    case TGraphCanvas::Mode::Or: px = px | rgb; break;
  }
}

}  // namespace

void TGraphCanvas::HLine(int x0, int x1, int y, TColor c, Mode mode, bool dotted) {
  if (y < 0 || y >= image_.height()) return;
  // From 10 to 5 becomes 6 to 11, which covers 6..10: the start is drawn and the end point 5 is
  // not.
  if (x1 < x0) std::swap(x0, x1), ++x0, ++x1;  // still stops before the end point
  const int from = std::max(x0, 0), to = std::min(x1, image_.width());
  QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
  const QRgb rgb = ToRgb(c);
  // Dots are counted from x0, not from the clipped start, so clipping does not shift the pattern.
  for (int x = from; x < to; ++x)
    if (!dotted || ((x - x0) & 1) == 0) Plot(row[x], rgb, mode);
}

void TGraphCanvas::VLine(int x, int y0, int y1, TColor c, Mode mode, bool dotted) {
  if (x < 0 || x >= image_.width()) return;
  if (y1 < y0) std::swap(y0, y1), ++y0, ++y1;
  const int from = std::max(y0, 0), to = std::min(y1, image_.height());
  const QRgb rgb = ToRgb(c);
  for (int y = from; y < to; ++y)
    if (!dotted || ((y - y0) & 1) == 0) Plot(reinterpret_cast<QRgb*>(image_.scanLine(y))[x], rgb, mode);
}

void TGraphCanvas::SetPixel(int x, int y, TColor c) {
  if (x >= 0 && y >= 0 && x < image_.width() && y < image_.height())
    reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = ToRgb(c);
}

// Packs red into the lowest byte: red 0x10, green 0x20, blue 0x30 give 0x302010. The point must
// lie inside the image; it is not checked here as in SetPixel.
TColor TGraphCanvas::Pixel(int x, int y) const {
  const QRgb p = image_.pixel(x, y);
  return static_cast<TColor>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16));
}

int TGraphCanvas::TextWidth(const QString& s) { return metrics_.horizontalAdvance(s); }

void TGraphCanvas::TextOut(int x, int y, const QString& s, TColor text, TColor brush) {
  const int w = TextWidth(s);
  FillRect(x, y, x + w, y + fontHeight_, brush);
  // Laid-out texts are kept by string alone. They are prepared with font_, so a change of font
  // would require emptying the cache.
  auto it = texts_.find(s);
  if (it == texts_.end()) {
    QStaticText st(s);
    st.setTextFormat(Qt::PlainText);
    st.prepare(QTransform(), font_);
    it = texts_.insert(s, st);
  }
  QPainter p(&image_);
  p.setFont(font_);
  p.setPen(QColor(ToRgb(text)));
  p.drawStaticText(x, y, *it);
}

void TGraphCanvas::Polyline(const QPoint* points, int count, TColor c, const QRect& clip) {
  if (count < 2) return;
  QPainter p(&image_);
  p.setClipRect(clip);
  // Width 0 is Qt's cosmetic pen, one pixel wide under any transform.
  p.setPen(QPen(QColor(ToRgb(c)), 0));
  p.drawPolyline(points, count);
}

void TGraphCanvas::Polygon(const QPoint* points, int count, TColor c) {
  QPainter p(&image_);
  p.setPen(QPen(QColor(ToRgb(c)), 0));
  p.setBrush(QColor(ToRgb(c)));
  p.drawPolygon(points, count);
}

}  // namespace selvane
