// SPDX-License-Identifier: GPL-3.0-or-later
// The graph's picture: a 32-bit image drawn from the TFRAScreen model on
// every refresh and resize, in logical pixels (the model's geometry). On a
// screen with a pixel ratio above 1 the screen's picture holds the device
// pixels, drawn from the same recorded calls; the logical picture, which
// "&Save screen" writes, is then drawn from them only when asked for. Window
// thread only.
#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QString>
#include <cstring>
#include <memory>
#include <vector>

#include "graph/fra_screen.h"
#include "qtgui/graph_canvas.h"
#include "qtgui/trace_vertices.h"

namespace selvane {

// The label font: a sans-serif face with a 12-pixel cell, as close to the
// classic "MS Sans Serif" 8 point as Debian's fonts come (Liberation Sans 11
// pixels; DejaVu Sans 10 pixels where Liberation is missing).
QFont GraphLabelFont();

class TFRABitmap {
 public:
  explicit TFRABitmap(TFRAScreen& screen);
  ~TFRABitmap();

  // The label font; its colour is silver.
  void SetFont(const QFont& font);
  // Sets the picture's size (and the model's) in logical pixels, then
  // renders; returns the screen's picture.
  const QImage& ResizeScreen(int width, int height);
  // Device pixels per logical pixel of the screen the picture is shown on
  // (1, 1.25, 1.5, 2 ...); the next render draws the whole screen's picture.
  void SetPixelRatio(double ratio);
  double PixelRatio() const { return ratio_; }
  // The five drawing steps; returns the picture, which stays owned here.
  // The steps are recorded, not drawn: only where the record differs from
  // the last frame's is the picture redrawn (everything when the frame,
  // band or grid changed, or the size or font).
  // Returns the screen's picture (see Screen()).
  const QImage& RenderScreen();
  // The picture in logical pixels, as last rendered: at ratio 1 the screen's
  // own, otherwise drawn now from the last render's calls if it is not yet.
  const QImage& Bitmap();
  // The picture for the screen: device pixels, with the image's device pixel
  // ratio set (the logical picture itself at ratio 1).
  const QImage& Screen() const { return ratio_ == 1 ? bitmap_ : screen_; }
  // The picture's size in logical pixels.
  QSize Size() const { return bitmap_.size(); }
  // The last render's calls, in the order drawn: frame, band and grid, then
  // the rest. Vector pictures are drawn from them.
  std::vector<const TDrawList*> Drawing() const;
  const QFont& Font() const { return font_; }
  // Where the last render changed the picture; empty when nothing visible
  // changed.
  const std::vector<TClipBox>& Changed() const { return changed_; }
  // The frequency grid's labels of the last render: column, and either the
  // grid frequency (i + 1) x 10^exponent Hz or, on a view between two grid
  // lines, a text aligned left (-1) or right (1) of the column.
  struct TGridLabel {
    int x, exponent, i;
    QString text;
    int align = 0;
  };
  const std::vector<TGridLabel>& FreqLabels() const { return labels_; }

 private:
  void DrawFrame(TGraphCanvas& c);
  // The generator's frequency under the band.
  void DrawGeneratorText(TGraphCanvas& c);
  void DrawGrid(TGraphCanvas& c);
  // The columns and labels of the frequency grid for the current view.
  void FreqGrid();
  void DrawTraces(TGraphCanvas& c);
  void DrawTrace(TGraphCanvas& c, int ch);
  // One trace in `color`: its vertices, and the point being measured when
  // `v` has one.
  void DrawVertices(TGraphCanvas& c, const TTraceVertices& v, TColor color);
  // The list of reference traces, bottom right in the plot (reference_legend.cpp).
  void DrawLegend(TGraphCanvas& c);
  void DrawFitCurve(TGraphCanvas& c);
  void DrawMarkers(TGraphCanvas& c);
  void DrawMarkerGlyph(TGraphCanvas& c, TColor color, int x, int y);
  void DrawCursors(TGraphCanvas& c);
  void DrawCursorLine(TGraphCanvas& c, TColor color, bool horizontal, int coordinate);
  // The cursors' second readout row: trace levels and the Peak line.
  void DrawTraceReadouts(TGraphCanvas& c, int freqW);
  // The limit mask (mask_drawing.cpp): its lines under the traces, the
  // live trace's points beyond it over them, its verdict in the readout
  // row below the rows `taken` (left, right and row of each text there),
  // and the level reference over the plot's top right corner.
  void DrawMaskLines(TGraphCanvas& c);
  void DrawMaskPoints(TGraphCanvas& c);
  void DrawMaskVerdict(TGraphCanvas& c);
  void DrawLevelReference(TGraphCanvas& c);
  // The plot area, both ends included: all trace drawing is limited to it.
  TClipBox PlotClip() const;

  // Brings the logical picture up to date from the last render's calls.
  void DrawPicture();

  TFRAScreen& s_;
  QImage bitmap_;
  QImage screen_;  // device pixels, while the ratio is not 1
  double ratio_ = 1;
  bool pictureStale_ = false;  // the logical picture lags the last render
  // Everything the frame, band and grid are drawn from.
  struct TStillKey {
    int width, height;
    TColor back, labels;
    int32_t levelTop, levelBottom;
    struct {
      double pos, freq;
    } markers[2];  // start and stop
    struct {
      double start, stop;  // -1 while hidden
    } ranges[2];
    int difference;  // the level axis reads the difference view's unit
    bool operator==(const TStillKey& o) const {
      return std::memcmp(this, &o, sizeof *this) == 0;  // plain data, compared bit for bit
    }
  };
  TStillKey StillKey() const;
  TStillKey stillKey_{};
  TDrawList still_[2];  // frame, band, grid: [0] as drawn, [1] scratch
  // This frame's and the last frame's other calls: [now_] and [now_ ^ 1].
  TDrawList moving_[2];  // generator text, traces, markers, cursors
  int now_ = 0;
  bool redrawAll_ = true;
  std::vector<TClipBox> changed_;
  QFont font_;
  TTraceVertices vertices_[2];  // of each channel, kept between frames
  TTraceVertices referenceVertices_[TReferenceTraces::kMax];
  TTraceVertices differenceVertices_;
  std::vector<int> lineX_;  // columns of the frequency grid
  std::vector<TGridLabel> labels_;
  TGraphCanvas::TStore store_;         // prepared label texts, drawing buffers
  TGraphCanvas::TStore pictureStore_;  // the same for the logical picture
  // Texts of the readout rows inside the plot this frame: x from, x to, y.
  struct TTakenRow {
    int left, right, y;
  };
  std::vector<TTakenRow> taken_;
  // The live trace's points as the mask last judged them, and which of
  // them lie beyond it: judged again only where a point changed.
  // Each key holds its mask, so a new one never takes its address.
  struct TMaskKey {
    std::shared_ptr<const TLimitMask> mask;
    TLevelReference reference;
    int32_t output;
    double startPos, stopPos;
    int32_t sweepPoints, firstPoint;
    double reach;
    long double viewStart, viewDecades;
    int plotLeft, plotWidth;
    bool operator==(const TMaskKey&) const = default;
  };
  TMaskKey maskKey_{};
  std::vector<int32_t> maskLevels_;
  std::vector<uint8_t> maskOutside_;
  std::vector<int64_t> maskX_;  // each point's column
  // The mask's two lines in pixels, worked out again only when what they
  // follow changed: a mask of many rows costs a walk over them per change.
  struct TMaskLinesKey {
    std::shared_ptr<const TLimitMask> mask;
    double shift;
    long double viewStart, viewDecades;
    int32_t levelTop, levelBottom;
    int plotLeft, plotWidth, plotTop, plotHeight;
    bool operator==(const TMaskLinesKey&) const = default;
  };
  TMaskLinesKey maskLinesKey_{};
  std::vector<std::vector<TPixel>> maskLines_;  // each limit's runs, upper first
};

}  // namespace selvane
