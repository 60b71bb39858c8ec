// SPDX-License-Identifier: GPL-3.0-or-later
// Traces under extreme views: level ranges of a few units, frequency views of
// a thousandth of a decade, points being measured outside the view, pictures
// smaller than their own margins. What must hold: the picture is the one the
// drawing rules give, nothing leaves the plot area, and a frame stays cheap.
#include <cmath>

#include <gtest/gtest.h>

#include "qtgui/render_fixture.h"
#include "values/scales.h"

namespace selvane {
namespace {

class TraceExtremesTest : public RenderTest {
 protected:
  // Rows of the plot that the trace colour never reaches.
  std::vector<int> RowsWithout(const QImage& img, QRgb color) const {
    std::vector<int> rows;
    for (int y = screen.PlotTop; y <= screen.PlotBottom; ++y)
      if (ColumnsOf(img, color, y, screen.PlotLeft, screen.PlotRight + 1).empty()) rows.push_back(y);
    return rows;
  }
};

// Zoom fit on a nearly flat trace, then a sweep that swings far outside the
// new range: every segment crosses the plot from top to bottom. Before, the
// walk visited every off-screen pixel of those segments (seconds a frame) or
// lost them to 32-bit overflow.
TEST_F(TraceExtremesTest, SegmentsFarOutsideTheLevelRangeCrossThePlot) {
  struct Case {
    const char* name;
    int32_t top, bottom;
    int points;
    int32_t low, high;
  } const cases[] = {
      {"3 units, thinned", -99997, -100000, 2001, -200000, 0},
      {"1 unit, thinned", -99999, -100000, 2001, -200000, 0},
      {"3 units, a point per 3 columns", -99997, -100000, 201, -200000, 0},
      {"1 unit, +-20000 dB", 1, 0, 2001, -2000000000, 2000000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.LevelTop = c.top;
    screen.LevelBottom = c.bottom;
    Fill(0, c.points, c.points, [&](int k) { return k % 2 ? c.high : c.low; });
    const QImage& img = Render();
    EXPECT_EQ(RowsWithout(img, kAquaRgb), std::vector<int>{});
    EXPECT_EQ(CountOutsidePlot(img, kAquaRgb), 0);
    // Thinned, each column holds a swing of its own: every column is crossed
    // from top to bottom.
    if (c.points > screen.PlotWidth) {
      for (int x = screen.PlotLeft; x <= screen.PlotRight + 1; ++x)
        ASSERT_EQ(RowsOf(img, kAquaRgb, x, screen.PlotTop, screen.PlotBottom).size(),
                  static_cast<size_t>(screen.PlotHeight + 1))
            << "column " << x;
    }
  }
}

// A stored full-range trace whose level falls 0.3 dB a point, seen through
// views far narrower than a point's spacing: a straight line across the
// plot at the level the trace passes there, in every column.
TEST_F(TraceExtremesTest, NarrowViewShowsThePartOfTheTraceInside) {
  struct Case {
    const char* name;
    double start, stop;
  } const cases[] = {
      {"0.001 decade at 1 kHz", 1000, 1000 * std::pow(10.0, 0.001)},
      {"start equal to stop", 1000, 1000},
      {"0.01 decade at 1 MHz", 1e6, 1e6 * std::pow(10.0, 0.01)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.SetMarkerPos(2, 1.0);
    screen.SetMarkerPos(1, 0.0);
    Fill(0, 201, 201, [](int k) { return -30000 * k; });
    screen.SetMarkerFreq(2, c.stop);
    screen.SetMarkerFreq(1, c.start);
    const QImage& img = Render();
    const TChannel& live = screen.Channels[0];
    const double lgStart = std::log10(live.StartFreq.load()), lgStop = std::log10(live.StopFreq.load());
    for (int x = screen.PlotLeft; x <= screen.PlotRight + 1; ++x) {
      const double lg = static_cast<double>(screen.ViewLogStart) +
                        static_cast<double>(screen.ViewDecades) * (x - screen.PlotLeft) / screen.PlotWidth;
      const double index = (lg - lgStart) / (lgStop - lgStart) * 200;
      const int want = screen.LevelToY(-30000 * index);
      const std::vector<int> rows = RowsOf(img, kAquaRgb, x, screen.PlotTop, screen.PlotBottom);
      ASSERT_FALSE(rows.empty()) << "column " << x;
      EXPECT_GE(rows.front(), want - 1) << "column " << x;
      EXPECT_LE(rows.back(), want + 1) << "column " << x;
    }
    EXPECT_EQ(CountOutsidePlot(img, kAquaRgb), 0);
  }
}

// The line of the point being measured belongs to the plot: a point right of
// the view (the stop marker dragged left during a sweep) shows no line.
TEST_F(TraceExtremesTest, CurrentPointLineStaysInThePlot) {
  struct Case {
    const char* name;
    int points, curPoint;
    double stopPos;
  } const cases[] = {
      {"one vertex per point, stop at 0.9", 201, 183, 0.9},
      {"thinned, stop at 0.9", 2001, 1830, 0.9},
      {"one vertex per point, stop at 0.8", 201, 150, 0.8},
      {"one vertex per point, whole range", 201, 183, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen.SetMarkerPos(2, 1.0);
    Fill(0, c.points, c.curPoint, [](int k) { return -1000000 - (k % 5) * 100000; });
    screen.SetSweeping(true);
    screen.SetPointIndex(c.curPoint);
    screen.SetMarkerPos(2, c.stopPos);
    const QImage& img = Render();
    // Where the rules put the line: the point's column in the view, one
    // column left of it when the trace is thinned.
    const TChannel& live = screen.Channels[0];
    const int x0 = screen.FreqToX(false, live.StartFreq), x1 = screen.FreqToX(false, live.StopFreq);
    const bool thinned = c.points - 1 >= x1 - x0 + 1;
    const int column = x0 + RoundInt(c.curPoint * double(x1 - x0) / (c.points - 1)) - (thinned ? 1 : 0);
    const bool inside = column <= screen.PlotRight + 1;
    for (int y = screen.PlotTop; y <= screen.PlotBottom; ++y) {
      const std::vector<int> want = inside ? std::vector<int>{column} : std::vector<int>{};
      ASSERT_EQ(ColumnsOf(img, kOrangeRgb, y, 0, img.width() - 1), want) << "row " << y;
    }
  }
}

// Pictures smaller than the plot's margins: nothing to draw the trace on, but
// every other step still runs, and nothing is written outside the picture.
TEST_F(TraceExtremesTest, TinyPicturesRenderSafely) {
  Fill(0, 2001, 1000, [](int k) { return -2000000 - (k % 9) * 300000; });
  Fill(1, 201, 201, [](int k) { return -3000000 + (k % 3) * 300000; });
  screen.SetSweeping(true);
  screen.SetPointIndex(1000);
  screen.ShowCursors(true, true);
  const struct {
    int w, h;
  } sizes[] = {{1, 1},    {2, 2},    {10, 10},  {43, 200}, {44, 200}, {45, 200}, {46, 200},
               {47, 200}, {300, 95}, {300, 96}, {300, 97}, {709, 1},  {1, 369},  {46, 96}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
    const QImage* img = nullptr;
    ASSERT_NO_THROW(img = &Render(s.w, s.h));
    EXPECT_EQ(img->size(), QSize(s.w, s.h));
    EXPECT_EQ(CountOutsidePlot(*img, kAquaRgb), 0);
    EXPECT_EQ(CountOutsidePlot(*img, kFuchsiaRgb), 0);
  }
}

}  // namespace
}  // namespace selvane
