// Pixel tests on rendered pictures: rows and columns are found by colour, so
// font rasterisation cannot break them.
#include "qtgui/fra_render.h"

#include <QFont>

#include <gtest/gtest.h>

#include "values/scales.h"

namespace selvane {
namespace {

constexpr QRgb kGrid = qRgb(0x70, 0x70, 0x70);

class RenderTest : public ::testing::Test {
 protected:
  RenderTest() : bitmap(screen) {
        bitmap.SetFont(GraphLabelFont());
  }
  const QImage& Render(int w = 709, int h = 369) { return bitmap.ResizeScreen(w, h); }
  std::vector<int> GridRows(const QImage& img, int x) {
    std::vector<int> rows;
    for (int y = screen.PlotTop; y <= screen.PlotBottom; ++y)
      if (img.pixel(x, y) == kGrid) rows.push_back(y);
    return rows;
  }
  std::vector<int> GridColumns(const QImage& img, int y) {
    std::vector<int> cols;
    for (int x = screen.PlotLeft; x <= screen.PlotRight + 1; ++x)
      if (img.pixel(x, y) == kGrid) cols.push_back(x);
    return cols;
  }
  int ViewColumn(double f) {
    screen.ComputeLayout();
    return screen.FreqToX(false, f);
  }
  TFRAScreen screen;
  TFRABitmap bitmap;
};

TEST_F(RenderTest, DefaultLevelGrid) {
  const QImage& img = Render();
  // +20 ... -80 dB every 10 dB (22.75 pixels), none on the top or bottom border.
  std::vector<int> want;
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
  EXPECT_EQ(GridColumns(img, screen.PlotTop + 3), want);
}

TEST_F(RenderTest, TraceIsDrawnAndMinMaxLeft) {
  TChannel& live = screen.Channels[0];
  live.Data = NewChBuffer(201, kEmptyPoint);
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
  EXPECT_GT(aqua, 300);
}

TEST_F(RenderTest, NarrowAndReversedViewsRenderSafely) {
  TChannel& live = screen.Channels[0];
  live.Data = NewChBuffer(2001, -1000000);
  live.Visible = true;
  live.StartFreq = 10;
  live.StopFreq = 15000000;
  screen.SetMarkerFreq(2, 1000.0001);
  screen.SetMarkerFreq(1, 1000);  // a view of almost nothing
  Render();
  screen.SetMarkerFreq(1, 1000.0001);  // start equal to stop
  Render();
  live.StartFreq = 1e6;
  live.StopFreq = 1e3;  // swept from above its stop: not drawn
  screen.SetMarkerFreq(1, 10);
  screen.SetMarkerFreq(2, 15000000);
  const QImage& img = Render();
  for (int y = screen.PlotTop; y <= screen.PlotBottom; ++y)
    for (int x = screen.PlotLeft; x <= screen.PlotRight + 1; ++x) ASSERT_NE(img.pixel(x, y), qRgb(0, 255, 255));
  Render(1, 1);
}

constexpr QRgb kOrange = qRgb(0xD0, 0x40, 0x00);
constexpr QRgb kAqua = qRgb(0, 255, 255);

class TraceRenderTest : public RenderTest {
 protected:
  // A live trace over the whole view with points 0 .. filled - 1 stored.
  void Live(int points, int filled, bool sweeping, int curPoint) {
    TChannel& live = screen.Channels[0];
    live.Data = NewChBuffer(points, kEmptyPoint);
    for (int k = 0; k < filled; ++k) live.Data->Set(k, -3000000 + (k % 7) * 100000);
    live.StartFreq = screen.Markers[1].Freq.load();
    live.StopFreq = screen.Markers[2].Freq.load();
    live.Visible = true;
    screen.SetSweeping(sweeping);
    screen.SetPointIndex(curPoint);
  }
  std::vector<int> ColumnsOf(const QImage& img, QRgb color, int y) {
    std::vector<int> cols;
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) == color) cols.push_back(x);
    return cols;
  }
  int CountInPlot(const QImage& img, QRgb color) {
    int n = 0;
    for (int y = screen.PlotTop; y <= screen.PlotBottom; ++y)
      for (int x = screen.PlotLeft; x <= screen.PlotRight + 1; ++x) n += img.pixel(x, y) == color;
    return n;
  }
};

TEST_F(TraceRenderTest, ThinnedTraceShowsItsPointOneColumnLeft) {
  Live(2001, 1000, true, 1000);
  const QImage& img = Render();
  const int x0 = screen.FreqToX(false, screen.Channels[0].StartFreq);
  const int column = RoundInt(1000 * 663 / 2000.0);  // point 1000's column
  EXPECT_EQ(ColumnsOf(img, kOrange, screen.PlotTop + 1), std::vector<int>{x0 + column - 1});
  // The trace stops at the first empty point, well left of the line's end.
  int rightmost = 0;
  for (int y = screen.PlotTop; y <= screen.PlotBottom; ++y)
    for (int x = screen.PlotLeft; x <= screen.PlotRight + 1; ++x)
      if (img.pixel(x, y) == kAqua) rightmost = std::max(rightmost, x);
  EXPECT_LE(rightmost, x0 + column);
  EXPECT_GE(rightmost, x0 + column - 2);
}

TEST_F(TraceRenderTest, WithoutThinningTheLineStandsOnThePoint) {
  Live(201, 100, true, 100);
  const QImage& img = Render();
  const int x0 = screen.FreqToX(false, screen.Channels[0].StartFreq);
  EXPECT_EQ(ColumnsOf(img, kOrange, screen.PlotTop + 1), std::vector<int>{x0 + RoundInt(100 * 663 / 200.0)});
}

TEST_F(TraceRenderTest, EmptyTraceAndPointZeroDrawNothing) {
  Live(201, 0, true, 0);
  const QImage& img = Render();
  EXPECT_EQ(CountInPlot(img, kAqua), 0);
  EXPECT_EQ(CountInPlot(img, kOrange), 0);
}

TEST_F(TraceRenderTest, OverlayAloneLeavesNoExtremes) {
  TChannel& overlay = screen.Channels[1];
  overlay.Data = NewChBuffer(201, -2000000);
  overlay.StartFreq = screen.Markers[1].Freq.load();
  overlay.StopFreq = screen.Markers[2].Freq.load();
  overlay.Visible = true;
  const QImage& img = Render();
  EXPECT_EQ(screen.TraceMin, 0x7FFFFFFF);
  EXPECT_EQ(screen.TraceMax, -0x7FFFFFFF);
  EXPECT_GT(CountInPlot(img, qRgb(255, 0, 255)), 600);
}

// Whether the frequency label row holds text around column x.
bool LabelAt(const QImage& img, const TFRAScreen& s, int x) {
  const QRgb back = qRgb(0, 0, 128);
  for (int y = s.PlotBottom + 4; y < s.PlotBottom + 14; ++y)
    for (int dx = -2; dx <= 2; ++dx)
      if (img.pixel(x + dx, y) != back) return true;
  return false;
}

TEST_F(RenderTest, FrequencyLabelRules) {
  struct Case { double start, stop; std::vector<double> labelled, bare; };
  const Case cases[] = {
      // Four decades or more: the decade lines only.
      {10, 15000000, {100, 1000, 10000}, {200, 300, 500}},
      // One to four decades: 1, 2, 3, 5 and 7 of each decade.
      {100, 100000, {200, 300, 500, 700, 1000, 2000}, {400, 600, 800, 900}},
      // Exactly one decade, as 100 Hz to 1 kHz.
      {100, 1000, {100, 200, 300, 500, 700, 1000}, {400, 600, 800, 900}},
      // Less than a decade: all nine.
      {100, 950, {200, 300, 400, 500, 600, 700, 800, 900}, {}},
  };
  for (const Case& c : cases) {
    screen.SetMarkerFreq(2, c.stop);
    screen.SetMarkerFreq(1, c.start);
    const QImage& img = Render();
    for (double f : c.labelled) EXPECT_TRUE(LabelAt(img, screen, ViewColumn(f))) << c.start << ".." << c.stop << " " << f;
    for (double f : c.bare) EXPECT_FALSE(LabelAt(img, screen, ViewColumn(f))) << c.start << ".." << c.stop << " " << f;
  }
}

}  // namespace
}  // namespace selvane
