// The graph's picture: a 32-bit image drawn from scratch from the TFRAScreen
// model on every refresh and resize. Window thread only.
#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QString>
#include <cstring>
#include <vector>

#include "graph/fra_screen.h"
#include "qtgui/graph_canvas.h"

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
  // Sets the picture's size (and the model's), then renders.
  const QImage& ResizeScreen(int width, int height);
  // The five drawing steps; returns the picture, which stays owned here.
  // The steps are recorded, not drawn: only where the record differs from
  // the last frame's is the picture redrawn (everything when the frame,
  // band or grid changed, or the size or font).
  const QImage& RenderScreen();
  const QImage& Bitmap() const { return bitmap_; }
  // Where the last render changed the picture; empty when nothing visible
  // changed.
  const std::vector<TClipBox>& Changed() const { return changed_; }

 private:
  void DrawFrame(TGraphCanvas& c);
  // The generator's frequency under the band.
  void DrawGeneratorText(TGraphCanvas& c);
  void DrawGrid(TGraphCanvas& c);
  // The columns and labels of the frequency grid for the current view.
  void FreqGrid();
  void DrawTraces(TGraphCanvas& c);
  void DrawTrace(TGraphCanvas& c, int ch);
  // A trace's vertices as the last frame drew them, and what they came from.
  struct TTraceMemo {
    struct TKey {
      double startF, stopF;
      long double viewStart, viewDecades;
      double pixPerLevel;
      int plotLeft, plotWidth, plotRight, plotTop, plotBottom;
      int32_t levelTop;
      bool live;  // the live trace while sweeping: it shows the current point
      int32_t curPoint;
      bool operator==(const TKey&) const = default;
    } key{};
    std::vector<int32_t> levels;  // the points as read
    // Where the points and vertices go, while the view and the trace's
    // range stay: the same for every frame of a sweep.
    struct TGeometryKey {
      double startF, stopF;
      long double viewStart, viewDecades;
      int plotLeft, plotWidth, plotRight;
      size_t points;
      bool operator==(const TGeometryKey&) const = default;
    } geometryKey{};
    struct TGeometry {
      int64_t x0 = 0, x1 = 0;  // columns of the first and last point
      bool thinned = false;    // two vertices per column
      int vertices = 0;
      std::vector<int> pointColumn;  // thinned: each point's column
      int first = 0;                 // the first vertex that can be seen
      std::vector<int64_t> vertexX;  // columns of vertices first, first + 1, ...
    } geometry;
    bool geometryValid = false;
    std::vector<TPixel> points;
    int64_t cur = 0;  // column of the current-point line, when curShown
    bool curShown = false;
    int32_t lo = 0x7FFFFFFF, hi = -0x7FFFFFFF;
    bool valid = false;
  };
  // Thins the memo's levels into vertices; false when there is no column
  // span to draw on.
  bool Vertices(TTraceMemo& m);
  // The memo's geometry for its key; false without a column span.
  bool Columns(TTraceMemo& m);
  void DrawMarkers(TGraphCanvas& c);
  void DrawMarkerGlyph(TGraphCanvas& c, TColor color, int x, int y);
  void DrawCursors(TGraphCanvas& c);
  void DrawCursorLine(TGraphCanvas& c, TColor color, bool horizontal, int coordinate);
  // The cursors' second readout row: trace levels and the Peak line.
  void DrawTraceReadouts(TGraphCanvas& c, int freqW);
  // Column of a frequency in the current view, saturated far outside it.
  int64_t ViewX(double f) const;
  // Row of a level in the current range, likewise.
  int64_t Row(int32_t level) const;
  // The plot area, both ends included: all trace drawing is limited to it.
  TClipBox PlotClip() const;

  TFRAScreen& s_;
  QImage bitmap_;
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
    bool operator==(const TStillKey& o) const {
      return std::memcmp(this, &o, sizeof *this) == 0;  // plain data, compared bit for bit
    }
  };
  TStillKey StillKey() const;
  TStillKey stillKey_{};
  TDrawList still_[2];   // frame, band, grid: [0] as drawn, [1] scratch
  // This frame's and the last frame's other calls: [now_] and [now_ ^ 1].
  TDrawList moving_[2];  // generator text, traces, markers, cursors
  int now_ = 0;
  bool redrawAll_ = true;
  std::vector<TClipBox> changed_;
  QFont font_;
  std::vector<int32_t> levels_;  // a trace's vertex levels, reused between renders
  std::vector<int32_t> snapshot_;
  TTraceMemo memo_[2];
  std::vector<TPixel> points_;
  std::vector<int> lineX_;  // columns of the frequency grid
  struct TGridLabel {
    int x, exponent, i;
  };
  std::vector<TGridLabel> labels_;
  TGraphCanvas::TStore store_;  // prepared label texts, drawing buffers
};

}  // namespace selvane
