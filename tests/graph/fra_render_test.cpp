// Pixel tests on rendered pictures: rows and columns are found by colour, so
// font rasterisation cannot break them.
#include "graph/fra_render.h"

#include <QFont>

#include <gtest/gtest.h>

#include "graph/scales.h"

namespace selvane {
namespace {

constexpr QRgb kGrid = qRgb(0x70, 0x70, 0x70);

// Render must run before GridRows or GridColumns, because both scan within the plot bounds that
// the layout leaves in screen.
class RenderTest : public ::testing::Test {
 protected:
  RenderTest() : bitmap(screen) {
    QFont f("DejaVu Sans");
    f.setPixelSize(10);
    bitmap.SetFont(f);
  }
  const QImage& Render(int w = 709, int h = 369) { return bitmap.ResizeScreen(w, h); }
  // Column x must hold no vertical grid line, or every row of that line would count as a hit.
  std::vector<int> GridRows(const QImage& img, int x) {
    std::vector<int> rows;
    for (int y = screen.PlotTop; y <= screen.PlotBottom; ++y)
      if (img.pixel(x, y) == kGrid) rows.push_back(y);
    return rows;
  }
  std::vector<int> GridColumns(const QImage& img, int y) {
    std::vector<int> cols;
    // Position 1.0 maps to PlotRight + 1, so the scan goes one column past PlotRight to cover the
    // right end of the view.
    for (int x = screen.PlotLeft; x <= screen.PlotRight + 1; ++x)
      if (img.pixel(x, y) == kGrid) cols.push_back(x);
    return cols;
  }
  int ViewColumn(double f) {
    screen.ComputeLayout();
    return screen.FreqToX(false, f);
  }
  // Declared before bitmap, whose constructor takes it: members are built in declaration order.
  TFRAScreen screen;
  TFRABitmap bitmap;
};

TEST_F(RenderTest, DefaultLevelGrid) {
  const QImage& img = Render();
  // +20 ... -80 dB every 10 dB (22.75 pixels), none on the top or bottom border.
  std::vector<int> want;
  // The 273-pixel plot spans 120 dB, so 10 dB is 273 / 12 = 22.75 pixels; k = 1 gives 23 + 23 =
  // 46, k = 11 gives 23 + 250 = 273.
  for (int k = 1; k <= 11; ++k) want.push_back(screen.PlotTop + RoundInt(k * 22.75));
  EXPECT_EQ(GridRows(img, screen.PlotLeft + 5), want);
  EXPECT_EQ(want.front(), 46);
  EXPECT_EQ(want.back(), 273);
}

TEST_F(RenderTest, DecadeViewHasItsNineLines) {
  screen.SetMarkerFreq(2, 1000);
  screen.SetMarkerFreq(1, 100);
  const QImage& img = Render();
  std::vector<int> want;
  for (int i = 2; i <= 9; ++i) want.push_back(ViewColumn(i * 100.0));
  // Three rows below PlotTop lies above the first level line, which would otherwise fill the whole
  // row.
  EXPECT_EQ(GridColumns(img, screen.PlotTop + 3), want);
}

TEST_F(RenderTest, TraceIsDrawnAndMinMaxLeft) {
  TChannel& live = screen.Channels[0];
  live.Data = NewChBuffer(201, kEmptyPoint);
  // Half a sweep: points 0 to 99 fall from -20 dB to -29.9 dB, and the empty rest must not count
  // towards TraceMin.
  for (int k = 0; k < 100; ++k) live.Data->Set(k, -2000000 - k * 10000);
  live.StartFreq = screen.Markers[1].Freq.load();
  live.StopFreq = screen.Markers[2].Freq.load();
  live.Visible = true;
  const QImage& img = Render();
  EXPECT_EQ(screen.TraceMax, -2000000);
  EXPECT_EQ(screen.TraceMin, -2990000);
  int aqua = 0;
  for (int y = screen.PlotTop; y <= screen.PlotBottom; ++y)
    for (int x = screen.PlotLeft; x <= screen.PlotRight + 1; ++x) aqua += img.pixel(x, y) == qRgb(0, 255, 255);
  // The filled points cover 99/200 of 663 pixels, about 328 columns.
  EXPECT_GT(aqua, 300);
}

TEST_F(RenderTest, NarrowAndReversedViewsRenderSafely) {
  TChannel& live = screen.Channels[0];
  live.Data = NewChBuffer(2001, -1000000);
  live.Visible = true;
  live.StartFreq = 10;
  live.StopFreq = 15000000;
  screen.SetMarkerFreq(2, 1000.0001);
  // Both ends round to tuning word 5369, so start equals stop.
  screen.SetMarkerFreq(1, 1000);  // a view of almost nothing
  Render();
  live.StartFreq = 1e6;
  live.StopFreq = 1e3;  // swept from above its stop: not drawn
  // The full range contains 1 kHz to 1 MHz, so only the reversed sweep can keep the trace out.
  screen.SetMarkerFreq(1, 10);
  screen.SetMarkerFreq(2, 15000000);
  const QImage& img = Render();
  for (int y = screen.PlotTop; y <= screen.PlotBottom; ++y)
    for (int x = screen.PlotLeft; x <= screen.PlotRight + 1; ++x) ASSERT_NE(img.pixel(x, y), qRgb(0, 255, 255));
  Render(1, 1);
}

}  // namespace
}  // namespace selvane
