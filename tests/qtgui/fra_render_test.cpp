// SPDX-License-Identifier: GPL-3.0-or-later
// Pixel tests on rendered pictures: rows and columns are found by colour, so
// font rasterisation cannot break them.
#include "qtgui/fra_render.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "qtgui/render_fixture.h"
#include "values/scales.h"
#include "values/value_texts.h"

namespace selvane {
namespace {

TEST_F(RenderTest, DefaultLevelGrid) {
  const QImage& img = Render();
  // +20 ... -80 dB every 10 dB (22.75 pixels), none on the top or bottom border.
  std::vector<int> want;
  for (int k = 1; k <= 11; ++k) want.push_back(screen.PlotTop + RoundInt(k * 22.75));
  EXPECT_EQ(GridRows(img, screen.PlotLeft + 5), want);
  EXPECT_EQ(want.front(), 46);
  EXPECT_EQ(want.back(), 273);
}

// Whether the level label column, left of the plot, holds text beside row y.
bool LevelLabelAt(const QImage& img, const TFRAScreen& s, int y) {
  const QRgb back = qRgb(0, 0, 128);
  for (int row = y - 4; row <= y + 4; ++row)
    for (int x = 3; x < s.PlotLeft - 3; ++x)
      if (img.pixel(x, row) != back) return true;
  return false;
}

// The default 120 dB range labels every second line: 20, 0, -20 ... -80 dB,
// not 10, -10 ... -70.
TEST_F(RenderTest, DefaultRangeLabelsEverySecondLevelLine) {
  const QImage& img = Render();
  std::vector<int> labelled, want;
  for (int k = 1; k <= 11; ++k) {
    if (LevelLabelAt(img, screen, screen.PlotTop + RoundInt(k * 22.75))) labelled.push_back(30 - 10 * k);
  }
  EXPECT_EQ(labelled, (std::vector<int>{20, 0, -20, -40, -60, -80}));
}

// Each decade of the band has its own colour, from dark red to orange; the
// part above 10 MHz is red.
TEST_F(RenderTest, EveryDecadeOfTheBandHasItsColour) {
  const QImage& img = Render();
  const QRgb want[7] = {qRgb(0x8D, 0x07, 0x00), qRgb(0x9C, 0x10, 0x00), qRgb(0xAB, 0x1C, 0x00), qRgb(0xBA, 0x2B, 0x00),
                        qRgb(0xC9, 0x3D, 0x00), qRgb(0xD8, 0x52, 0x00), qRgb(0xFF, 0x00, 0x00)};
  for (int d = 0; d < 7; ++d) {
    // Between the ticks of 3 and 4 in the decade (10.5 to 15 MHz for the last part).
    const double at = d < 6 ? d + 0.55 : 6.1;
    const int x = screen.PlotLeft + RoundInt(at * screen.FullPixPerDecade);
    EXPECT_EQ(img.pixel(x, screen.BandY - 2), want[d]) << "decade " << d + 1 << ", column " << x;
  }
}

// The level cursors' difference is a distance: the same text whichever
// cursor lies higher.
TEST_F(RenderTest, LevelCursorDifferenceHasNoSign) {
  screen.ShowCursors(false, true);
  const int levelW = QFontMetrics(GraphLabelFont()).horizontalAdvance("-8.888 dB");
  // Right of the two level readouts, where the difference stands.
  const QRect difference(screen.PlotLeft + 19 + 2 * levelW, 0, 120, screen.PlotTop - 4);
  auto shown = [&](double upper, double lower) {
    screen.Cursors[2].Pos = upper;
    screen.Cursors[3].Pos = lower;
    return Render().copy(difference);
  };
  const QImage cursor2Higher = shown(0.25, 0.5), cursor3Higher = shown(0.5, 0.25);
  EXPECT_EQ(cursor2Higher, cursor3Higher);
  EXPECT_NE(cursor2Higher, shown(0.25, 0.25)) << "the difference is not in the region looked at";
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

// A sweep over a range dragged to one frequency (at 10 MHz, where the tuning
// step keeps the trace inside the view's 0.00001 decade): all its points
// share the view's first column, and the trace shows there, within its
// levels, rather than vanishing.
TEST_F(RenderTest, TraceWithStartEqualToStopIsDrawn) {
  screen.SetMarkerFreq(2, 10000000);
  screen.SetMarkerFreq(1, 10000000);
  Fill(0, 201, 201, [](int k) { return -2000000 - (k % 5) * 500000; });  // -20 .. -40 dB
  ASSERT_EQ(screen.Channels[0].StartFreq, screen.Channels[0].StopFreq);
  const QImage& img = Render();
  const int x = screen.FreqToX(false, screen.Channels[0].StartFreq);
  const std::vector<int> rows = RowsOf(img, kAquaRgb, x, screen.PlotTop, screen.PlotBottom);
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.front(), screen.LevelToY(-2000000));
  EXPECT_LE(rows.back(), screen.LevelToY(-4000000));
  EXPECT_EQ(CountInPlot(img, kAquaRgb), static_cast<int>(rows.size())) << "all in its one column";
}

constexpr QRgb kOrange = kOrangeRgb;
constexpr QRgb kAqua = kAquaRgb;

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
    return RenderTest::ColumnsOf(img, color, y, 0, img.width() - 1);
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

// A thinned column's two vertices follow the trace: lowest then highest where
// its last point is not below its first, highest then lowest where it falls,
// so the line runs on into the next column from the side the trace left by.
TEST_F(RenderTest, ThinnedColumnTakesItsMinimumAndMaximumInTheTracesOrder) {
  Render();  // the layout
  // Six points on two columns, three on each.
  auto at = [&](int column) {
    return std::pow(10.0, static_cast<double>(screen.ViewLogStart + column * screen.ViewDecades / screen.PlotWidth));
  };
  const struct {
    const char* name;
    std::vector<int> dB, vertices;
  } cases[] = {
      {"falls, then rises", {-3, -1, -5, -4, -6, -2}, {-1, -5, -6, -2}},
      {"rises, then falls", {-3, -5, -1, -2, -6, -4}, {-5, -1, -2, -6}},
      {"ends where it began: as rising", {-3, -1, -3, -4, -4, -4}, {-3, -1, -4, -4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(0, 6, 6, [&](int k) { return c.dB[k] * 100000; });
    screen.Channels[0].StartFreq = at(100);
    screen.Channels[0].StopFreq = at(101);
    TTraceVertices v;
    ASSERT_TRUE(v.Update(screen, 0));
    const int x = screen.PlotLeft + 100;
    std::vector<TPixel> want;
    for (int k = 0; k < 4; ++k) want.push_back({x + k / 2, screen.LevelToY(c.vertices[k] * 100000)});
    EXPECT_EQ(v.Points(), want);
  }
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
  struct Case {
    double start, stop;
    std::vector<double> labelled, bare;
  };
  const Case cases[] = {
      // Four decades or more: the decade lines only.
      {10, 15000000, {100, 1000, 10000}, {200, 300, 500}},
      {100, 1000000, {1000, 10000, 100000}, {200, 300, 500, 700, 2000, 3000, 20000, 50000}},
      {30, 400000, {100, 1000, 10000}, {200, 300, 500, 700, 2000, 20000, 200000}},
      // Just under four decades: 2, 3, 5 and 7 are labelled too.
      {100, 950000, {200, 300, 500, 700, 2000, 3000, 20000, 50000}, {400, 4000}},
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
    for (double f : c.labelled)
      EXPECT_TRUE(LabelAt(img, screen, ViewColumn(f))) << c.start << ".." << c.stop << " " << f;
    for (double f : c.bare) EXPECT_FALSE(LabelAt(img, screen, ViewColumn(f))) << c.start << ".." << c.stop << " " << f;
  }
}

// Every grid label stands on the column of the frequency it names, whatever
// the start: a view starting exactly on a decade (log10 just below a whole
// number) once named its first decade line ten times too high.
TEST_F(RenderTest, FrequencyLabelsNameTheirColumn) {
  std::vector<double> starts;
  for (double f = 10; f <= 1e7; f *= 10)
    for (double k : {0.999, 1.0, 1.001})
      if (f * k >= 10) starts.push_back(f * k);
  for (double start : starts) {
    const double stop = std::min(start * 10, 15e6);
    screen.SetMarkerFreq(2, stop);
    screen.SetMarkerFreq(1, start);
    Render();
    ASSERT_FALSE(bitmap.FreqLabels().empty()) << start;
    for (const TFRABitmap::TGridLabel& l : bitmap.FreqLabels()) {
      if (!l.text.isEmpty()) {  // too few grid lines (from 9.99 MHz): the start and the width
        if (l.align < 0) {
          EXPECT_EQ(l.text.toStdString(), FreqToText(1, screen.Markers[1].Freq)) << start;
        }
        continue;
      }
      const double f = (l.i + 1) * std::pow(10.0, l.exponent);
      if (l.x == screen.PlotLeft || l.x == screen.PlotRight + 1) {
        // A decade line within a thirtieth of a decade outside the view is
        // labelled at the edge.
        const double edge = l.x == screen.PlotLeft ? screen.Markers[1].Freq : screen.Markers[2].Freq;
        EXPECT_LT(std::fabs(std::log10(f / edge)), 1.0 / 60) << start << " label " << f;
      } else {
        EXPECT_NEAR(l.x, screen.FreqToX(false, f), 1) << start << " label " << f;
      }
    }
  }
}

// A view with at most one grid label (one generator step at 15 MHz; 2 Hz
// from a decade line) is labelled by its start and its width instead.
TEST_F(RenderTest, ViewBetweenGridLinesIsLabelledByItsStartAndWidth) {
  struct Case {
    double start, stop;
    const char *left, *right;
  };
  const Case cases[] = {{14999999.8, 15000000, "15.00 MHz", "+0.1863 Hz"}, {1e6, 1000002, "1.000 MHz", "+2.049 Hz"}};
  for (const Case& c : cases) {
    screen.SetMarkerFreq(2, c.stop);
    screen.SetMarkerFreq(1, c.start);
    const QImage& img = Render();
    const auto& labels = bitmap.FreqLabels();
    ASSERT_EQ(labels.size(), 2u) << c.start;
    EXPECT_EQ(labels[0].text, QString(c.left));
    EXPECT_EQ(labels[0].x, screen.PlotLeft);
    EXPECT_EQ(labels[1].text, QString(c.right));
    EXPECT_EQ(labels[1].x, screen.PlotRight + 1);
    EXPECT_TRUE(LabelAt(img, screen, screen.PlotLeft + 5)) << c.start;
    EXPECT_TRUE(LabelAt(img, screen, screen.PlotRight - 5)) << c.start;
  }
}

// Text is smoothed over the navy background, so a label's pixels lie on the
// blend from navy to its colour; grey and silver blends part clearly.
TEST_F(RenderTest, GridLabelsAreGreyAndBandLabelsSilver) {
  const QImage& img = Render();
  const QRgb grey = qRgb(0xA0, 0xA0, 0xA4), silver = qRgb(0xC0, 0xC0, 0xC0);
  auto onBlend = [](QRgb px, QRgb color) {
    const int r = qRed(px);
    if (r < 0x40 || qGreen(px) != r) return false;
    const double b = 0x80 + (qBlue(color) - 0x80) * double(r) / qRed(color);
    return std::abs(qBlue(px) - b) <= 2.5;
  };
  auto count = [&](QRgb color, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += onBlend(img.pixel(x, y), color);
    return n;
  };
  const struct {
    const char* name;
    int x0, y0, x1, y1;
    QRgb shown, absent;
  } regions[] = {
      {"level labels", 2, screen.PlotTop, screen.PlotLeft - 2, screen.PlotBottom, grey, silver},
      {"frequency labels", screen.PlotLeft - 8, screen.PlotBottom + 3, screen.PlotRight + 8, screen.PlotBottom + 15,
       grey, silver},
      {"band labels", screen.PlotLeft - 8, screen.BandY - 25, screen.PlotRight + 8, screen.BandY - 13, silver, grey},
  };
  for (const auto& r : regions) {
    EXPECT_GT(count(r.shown, r.x0, r.y0, r.x1, r.y1), 20) << r.name;
    EXPECT_EQ(count(r.absent, r.x0, r.y0, r.x1, r.y1), 0) << r.name;
  }
}

// The level grid's step follows the range: 1 dB up to 10 dB, 2 dB from 11,
// 5 dB from 21, 10 dB from 51 dB; every line strictly inside the plot.
TEST_F(RenderTest, LevelGridStepFollowsTheRange) {
  const struct {
    int32_t top, bottom;
    int stepDb;
  } cases[] = {{0, -1000000, 1},        {0, -1100000, 2},    {500000, -1500000, 2}, {0, -2000000, 2},
               {0, -2100000, 5},        {0, -5000000, 5},    {0, -5100000, 10},     {-1000000, -11000000, 10},
               {3000000, -9000000, 10}, {120000, -180000, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.top << " .. " << c.bottom);
    screen.LevelTop = c.top;
    screen.LevelBottom = c.bottom;
    const QImage& img = Render();
    std::vector<int> want;
    const int64_t step = c.stepDb * 100000LL;
    for (int64_t level = (c.top / step) * step; level > c.bottom; level -= step) {
      const int y = screen.PlotTop + RoundInt((c.top - level) * screen.PixPerLevel);
      if (y > screen.PlotTop && y <= screen.PlotBottom - 1) want.push_back(y);
    }
    EXPECT_EQ(GridRows(img, screen.PlotLeft + 2), want);
  }
}

TEST_F(RenderTest, LiveTraceLiesOverTheOverlay) {
  auto wave = [](int k) { return -2000000 - (k % 11) * 250000; };
  Fill(1, 201, 201, wave);
  Fill(0, 201, 201, wave);
  const QImage& same = Render();
  EXPECT_GT(CountInPlot(same, kAquaRgb), 600);
  EXPECT_EQ(CountInPlot(same, kFuchsiaRgb), 0);
  Fill(1, 201, 201, [&](int k) { return wave(k) - 3000000; });
  const QImage& apart = Render();
  EXPECT_GT(CountInPlot(apart, kFuchsiaRgb), 600);
}

TEST_F(RenderTest, GeneratorMarkerLiesOverStartAndStop) {
  screen.SetMarkerPos(1, 0.5);
  screen.SetMarkerPos(2, 0.5);
  screen.SetMarkerPos(0, 0.5);
  const QImage& img = Render();
  const int x = screen.PosToX(0.5), y = img.height() - 22;
  const QRgb red = qRgb(0xFF, 0x00, 0x27), teal = qRgb(0x00, 0xC0, 0xC0);
  // The glyph's spine runs from its top to its bottom, all red.
  std::vector<int> spine;
  for (int row = y - 14; row <= y + 3; ++row) spine.push_back(row);
  EXPECT_EQ(RowsOf(img, red, x, 0, img.height() - 1), spine);
  for (int col = x - 5; col <= x + 5; ++col) EXPECT_EQ(RowsOf(img, teal, col, 0, img.height() - 1), std::vector<int>{});
}

// A trace at one level is one row from its first point's column to its last
// point's column, the end pixel included.
TEST_F(RenderTest, FlatTraceCoversItsColumnsEndPixelIncluded) {
  const struct { int points, filled; } cases[] = {{201, 100}, {201, 201}, {2001, 1000}, {2001, 2001}, {201, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.filled << " of " << c.points);
    Fill(0, c.points, c.filled, [](int) { return -3000000; });
    const QImage& img = Render();
    const TChannel& live = screen.Channels[0];
    const int x0 = screen.FreqToX(false, live.StartFreq), x1 = screen.FreqToX(false, live.StopFreq);
    const int end = x0 + RoundInt((c.filled - 1) * double(x1 - x0) / (c.points - 1));
    std::vector<int> want;
    for (int x = x0; x <= end; ++x) want.push_back(x);
    const int y = screen.LevelToY(-3000000);
    EXPECT_EQ(ColumnsOf(img, kAquaRgb, y, 0, img.width() - 1), want);
    EXPECT_EQ(CountInPlot(img, kAquaRgb), static_cast<int>(want.size()));
  }
}

// The orange line marks the live trace's point while a sweep runs, nothing
// else: not the overlay's, not a stopped sweep's.
TEST_F(RenderTest, CurrentPointLineOnlyOnTheLiveTraceWhileSweeping) {
  const struct {
    const char* name;
    bool liveShown, overlayShown, sweeping;
    bool line;
  } cases[] = {
      {"live, sweeping", true, false, true, true},
      {"live and overlay, sweeping", true, true, true, true},
      {"live, stopped", true, true, false, false},
      {"overlay alone, sweeping", false, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fill(0, 201, 120, [](int k) { return -2000000 - (k % 4) * 100000; });
    Fill(1, 101, 101, [](int k) { return -4000000 - (k % 4) * 100000; });
    screen.Channels[0].Visible = c.liveShown;
    screen.Channels[1].Visible = c.overlayShown;
    screen.SetSweeping(c.sweeping);
    screen.SetPointIndex(80);
    const QImage& img = Render();
    const std::vector<int> want = c.line ? std::vector<int>{screen.FreqToX(false, screen.Channels[0].StartFreq) +
                                                            RoundInt(80 * 663 / 200.0)}
                                         : std::vector<int>{};
    for (int y = screen.PlotTop; y <= screen.PlotBottom; ++y)
      ASSERT_EQ(ColumnsOf(img, kOrangeRgb, y, 0, img.width() - 1), want) << "row " << y;
  }
}

}  // namespace
}  // namespace selvane
