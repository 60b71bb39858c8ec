#include "qtgui/graph_canvas.h"

#include <algorithm>
#include <cstring>

namespace selvane {

TGraphCanvas::TGraphCanvas(QImage& image, const QFont& font, TStore& store)
    : image_(image),
      bits_(image.bits()),
      bytesPerLine_(image.bytesPerLine()),
      width_(image.width()),
      height_(image.height()),
      font_(font),
      metrics_(font),
      fontHeight_(metrics_.height()),
      store_(store),
      texts_(store.texts) {}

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

void TGraphCanvas::Polyline(const TPixel* points, int count, TColor c, const TClipBox& clip) {
  if (count < 1) return;
  const TClipBox box = clip.Intersect({0, 0, width_ - 1, height_ - 1});
  if (box.Empty()) return;
  const QRgb rgb = ToRgb(c);
  QRgb* bits = reinterpret_cast<QRgb*>(bits_);
  const ptrdiff_t stride = bytesPerLine_ / static_cast<qsizetype>(sizeof(QRgb));
  std::vector<TClippedWalk>& walks = store_.walks;
  walks.clear();
  int64_t steep = 0;
  for (int k = 0; k + 1 < count; ++k) {
    TClippedWalk w;
    if (!w.Prepare(points[k], points[k + 1], box)) continue;
    if (!w.xMajor) steep += w.Pixels();
    walks.push_back(w);
  }
  // Steep walks write one pixel per row, a cache line each. Where they cover
  // much of the box (a zoom that every segment crosses), their vertical runs
  // are gathered and merged column by column, so no pixel is written twice
  // and each run is a plain strided store.
  const bool merged = steep > box.Area() / 8;
  std::vector<TClippedWalk::TRun>& runs = store_.runs;
  runs.clear();
  for (const TClippedWalk& w : walks) {
    if (!merged || w.xMajor || w.longSide < 4 * w.shortSide) {
      w.Write(bits, 0, 1, stride, rgb);
      continue;
    }
    w.Runs([&](TClippedWalk::TRun r) {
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
      const int64_t y0 = std::max<int64_t>(r.y0, top), y1 = std::min(r.y1, end);
      QRgb* p = Row(static_cast<int>(y0)) + r.x;
      for (int64_t n = y1 - y0; n > 0; --n, p += stride) *p = rgb;
    }
  }
  const TPixel& end = points[count - 1];
  if (box.Contains(end.x, end.y)) Row(static_cast<int>(end.y))[end.x] = rgb;
}

void TGraphCanvas::Polygon(const QPoint* points, int count, TColor c) {
  QPainter& p = Painter();
  p.setPen(QPen(QColor(ToRgb(c)), 0));
  p.setBrush(QColor(ToRgb(c)));
  p.drawPolygon(points, count);
  p.setBrush(Qt::NoBrush);
}

}  // namespace selvane
