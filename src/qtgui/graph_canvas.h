// SPDX-License-Identifier: GPL-3.0-or-later
// The small canvas the graph draws with: the semantics the drawing relies on
// (half-open rectangles, opaque text cells, XOR and OR pens), written straight
// into a 32-bit image where that is cheaper than QPainter. Colours are
// 0x00BBGGRR, converted here and nowhere else. Window thread only.
//
// Every coordinate is in logical pixels. On a screen with more device pixels
// than logical ones (a pixel ratio above 1, fractional too) the image holds
// the device pixels: logical pixel x covers the device columns DeviceEdge(x)
// .. DeviceEdge(x + 1) - 1, so neighbouring fills meet without a gap or an
// overlap; text and glyphs are drawn at the device resolution, and a trace is
// walked in device pixels between its vertices (given in device pixels too,
// or else scaled from the logical ones), its pen as wide as the narrowest
// logical pixel.
#pragma once

#include <QFont>
#include <algorithm>
#include <cmath>
#include <QSize>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <QString>
#include <optional>
#include <vector>

#include "graph/fra_screen.h"
#include "qtgui/clipped_line.h"
#include "qtgui/draw_list.h"

namespace selvane {

// 0x00BBGGRR to the image's 0xAARRGGBB.
inline QRgb ToRgb(TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

class TGraphCanvas {
 public:
  enum class Mode { Copy, Xor, Or };

  // A label prepared once: its static text and its width in pixels.
  struct TPreparedText {
    QStaticText text;
    int width;
  };
  using TTextCache = QHash<QString, TPreparedText>;
  // Rows y0 .. y1 - 1 of column x.
  struct TColumnRun {
    int64_t x, y0, y1;
  };
  // What a canvas keeps between renders: prepared label texts, and the
  // buffers of the trace drawing.
  struct TStore {
    TTextCache texts;
    std::vector<TClippedWalk> walks;
    std::vector<TClippedWalk::TRun> runs;
    std::vector<TColumnRun> columns;
  };

  // `logical` is the picture's size in logical pixels (the image's own size
  // when empty); `ratio` device pixels per logical pixel, the image holding
  // DeviceEdge(width) x DeviceEdge(height) of them.
  TGraphCanvas(QImage& image, const QFont& font, TStore& store, QSize logical = {}, double ratio = 1);

  // The first device pixel of logical pixel v.
  static int64_t DeviceEdge(int64_t v, double ratio) {
    // In double, not long double: x87 rounding costs tens of nanoseconds a
    // call, and a trace maps thousands of vertices a frame.
    return ratio == 1 ? v : static_cast<int64_t>(std::floor(static_cast<double>(v) * ratio + 0.5));
  }

  // Every call below draws only inside the clip box (the whole image at
  // first); a pixel's colour never depends on where the box lies.
  void SetClip(const TClipBox& box);
  TClipBox Whole() const { return {0, 0, width_ - 1, height_ - 1}; }
  // With a list, calls are appended to it instead of drawn; null draws again.
  void Record(TDrawList* list) { record_ = list; }

  // [left, right) x [top, bottom), clipped to the image.
  void FillRect(int left, int top, int right, int bottom, TColor c);
  void FrameRect(int left, int top, int right, int bottom, TColor c);
  // Axis-aligned lines that stop before their end point.
  void HLine(int x0, int x1, int y, TColor c, Mode mode = Mode::Copy, bool dotted = false);
  void VLine(int x, int y0, int y1, TColor c, Mode mode = Mode::Copy, bool dotted = false);
  // Fills the whole picture with `back`, with vertical lines of `line` at the
  // columns `xs` on the rows y0 .. y1 - 1: one pass over the memory instead of
  // a clear followed by a pass per column.
  void ClearWithColumns(TColor back, int y0, int y1, const std::vector<int>& xs, TColor line);
  int TextWidth(const QString& s);
  int FontHeight() const { return fontHeight_; }
  // The text's cell painted opaquely in `brush`, its top-left corner at (x, y).
  void TextOut(int x, int y, const QString& s, TColor text, TColor brush);
  // A polyline through `points`, each segment stopping before its end point,
  // then the final end pixel; everything clipped to `clip`. Each segment is
  // cut to the box before it is walked, so the cost follows the box.
  // `fine`, when given, holds the same vertices in device pixels (see
  // DeviceVertex), drawn instead of the scaled logical ones at a ratio
  // other than 1.
  void Polyline(const TPixel* points, int count, TColor c, const TClipBox& clip, const TPixel* fine = nullptr);
  // The trace pen's width in device pixels: the narrowest logical pixel's,
  // so the pen never reaches into a logical pixel the trace's bounds leave
  // out.
  static int PenWidth(double ratio) { return std::max(1, static_cast<int>(std::floor(ratio))); }
  // The device pixel a trace's pen starts on for the unrounded logical
  // coordinate v (pixel centres at whole numbers): the pen centred on it.
  static int64_t DeviceVertex(double v, double ratio) {
    constexpr double kLimit = static_cast<double>(kPixelLimit) / 16;
    v = std::clamp(v, -kLimit, kLimit);
    return static_cast<int64_t>(std::floor(v * ratio + (ratio - PenWidth(ratio)) / 2 + 0.5));
  }
  void Polygon(const QPoint* points, int count, TColor c);

 private:
  QRgb* Row(int y) const { return reinterpret_cast<QRgb*>(bits_ + y * bytesPerLine_); }
  QPainter& Painter();
  int Dev(int v) const { return unit_ ? v : static_cast<int>(DeviceEdge(v, ratio_)); }
  // The device pixels of logical box `b`, both ends included.
  TClipBox DeviceBox(const TClipBox& b) const;
  // Device rectangle [left, right) x [top, bottom) in `mode`, clipped to the
  // device clip.
  void PlotRect(int left, int top, int right, int bottom, QRgb rgb, Mode mode);
  // A polyline at a pixel ratio other than 1: walked in device pixels.
  void DevicePolyline(const TPixel* points, int count, QRgb rgb, const TClipBox& clip, const TPixel* fine);
  // Writes the prepared walks, steep ones merged column by column where
  // they cover much of `box` (device pixels).
  void WriteWalks(QRgb rgb, const TClipBox& box, int64_t steep);
  // Records a call touching `bounds`; false when drawing.
  bool Recorded(TDrawOp::Kind kind, const TClipBox& bounds);

  QImage& image_;
  uchar* bits_;  // taken once: the image is not detached while we draw
  qsizetype bytesPerLine_;
  int width_, height_;  // logical
  double ratio_;
  bool unit_;  // ratio 1: device pixels are logical ones
  int deviceWidth_, deviceHeight_;
  QFont font_;
  QFontMetrics metrics_;
  int fontHeight_;
  const TPreparedText& Prepared(const QString& s);

  TStore& store_;
  TTextCache& texts_;
  std::optional<QPainter> painter_;  // one painter for all texts and lines of a render
  TClipBox clip_;
  TClipBox deviceClip_;
  TDrawList* record_ = nullptr;
  TDrawOp* op_ = nullptr;  // the call being recorded
};

}  // namespace selvane
