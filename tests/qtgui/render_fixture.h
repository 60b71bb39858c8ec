// SPDX-License-Identifier: GPL-3.0-or-later
// A graph model with its picture, and readers that find rows, columns and
// pixels by colour, so font rasterisation cannot break the tests.
#pragma once

#include <QImage>
#include <vector>

#include <gtest/gtest.h>

#include "qtgui/fra_render.h"
#include "values/scales.h"

namespace selvane {

inline constexpr QRgb kGridRgb = qRgb(0x70, 0x70, 0x70);
inline constexpr QRgb kOrangeRgb = qRgb(0xD0, 0x40, 0x00);
inline constexpr QRgb kAquaRgb = qRgb(0, 255, 255);
inline constexpr QRgb kFuchsiaRgb = qRgb(255, 0, 255);
inline constexpr QRgb kNavyRgb = qRgb(0, 0, 128);

class RenderTest : public ::testing::Test {
 protected:
  RenderTest() : bitmap(screen) { bitmap.SetFont(GraphLabelFont()); }
  const QImage& Render(int w = 709, int h = 369) { return bitmap.ResizeScreen(w, h); }

  // Columns x0 .. x1 (or rows) of one row (column) that hold `color`.
  static std::vector<int> ColumnsOf(const QImage& img, QRgb color, int y, int x0, int x1) {
    std::vector<int> cols;
    for (int x = x0; x <= x1; ++x)
      if (img.pixel(x, y) == color) cols.push_back(x);
    return cols;
  }
  static std::vector<int> RowsOf(const QImage& img, QRgb color, int x, int y0, int y1) {
    std::vector<int> rows;
    for (int y = y0; y <= y1; ++y)
      if (img.pixel(x, y) == color) rows.push_back(y);
    return rows;
  }
  std::vector<int> GridRows(const QImage& img, int x) {
    return RowsOf(img, kGridRgb, x, screen.PlotTop, screen.PlotBottom);
  }
  std::vector<int> GridColumns(const QImage& img, int y) {
    return ColumnsOf(img, kGridRgb, y, screen.PlotLeft, screen.PlotRight + 1);
  }
  int CountInPlot(const QImage& img, QRgb color) const {
    int n = 0;
    for (int y = screen.PlotTop; y <= screen.PlotBottom; ++y)
      for (int x = screen.PlotLeft; x <= screen.PlotRight + 1; ++x) n += img.pixel(x, y) == color;
    return n;
  }
  // Pixels of `color` outside the plot area (x PlotLeft .. PlotRight + 1,
  // y PlotTop .. PlotBottom).
  int CountOutsidePlot(const QImage& img, QRgb color) const {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const bool inside = x >= screen.PlotLeft && x <= screen.PlotRight + 1 && y >= screen.PlotTop &&
                            y <= screen.PlotBottom;
        n += !inside && img.pixel(x, y) == color;
      }
    return n;
  }
  int ViewColumn(double f) {
    screen.ComputeLayout();
    return screen.FreqToX(false, f);
  }
  // A channel over the whole default view with `filled` of its points stored
  // by `level`(k).
  template <class Level>
  void Fill(int ch, int points, int filled, Level level) {
    TChannel& c = screen.Channels[ch];
    c.Data = NewChBuffer(points, kEmptyPoint);
    for (int k = 0; k < filled; ++k) c.Data->Set(k, level(k));
    c.StartFreq = screen.Markers[1].Freq.load();
    c.StopFreq = screen.Markers[2].Freq.load();
    c.Visible = true;
  }

  TFRAScreen screen;
  TFRABitmap bitmap;
};

}  // namespace selvane
