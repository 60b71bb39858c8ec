// The graph's picture: a 32-bit image drawn from scratch from the TFRAScreen
// model on every refresh and resize. Window thread only.
#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QString>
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
  const QImage& RenderScreen();
  const QImage& Bitmap() const { return bitmap_; }

 private:
  void DrawFrame(TGraphCanvas& c);
  void DrawGrid(TGraphCanvas& c);
  // The columns and labels of the frequency grid for the current view.
  void FreqGrid();
  void DrawTraces(TGraphCanvas& c);
  void DrawTrace(TGraphCanvas& c, int ch);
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
  QFont font_;
  std::vector<int32_t> levels_;  // a trace's vertex levels, reused between renders
  std::vector<TPixel> points_;
  std::vector<int> lineX_;  // columns of the frequency grid
  struct TGridLabel {
    int x, exponent, i;
  };
  std::vector<TGridLabel> labels_;
  TGraphCanvas::TStore store_;  // prepared label texts, drawing buffers
};

}  // namespace selvane
