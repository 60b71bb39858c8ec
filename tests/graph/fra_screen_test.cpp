// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/fra_screen.h"

#include <cmath>

#include <gtest/gtest.h>

#include "values/scales.h"

namespace selvane {
namespace {

TEST(FRAScreen, Defaults) {
  TFRAScreen s;
  EXPECT_EQ(s.Markers[1].Pos, 0.0);
  EXPECT_NEAR(s.Markers[1].Freq, 10.0582838058, 1e-9);
  EXPECT_EQ(s.Markers[2].Pos, 1.0);
  EXPECT_NEAR(s.Markers[2].Freq, 15000000.0372529, 1e-6);
  EXPECT_NEAR(s.Markers[0].Freq, 1000.0541806221, 1e-9);
  EXPECT_EQ(s.LevelTop, 3000000);
  EXPECT_EQ(s.LevelBottom, -9000000);
  for (const TGraphCursor& c : s.Cursors) EXPECT_FALSE(c.Visible);
  EXPECT_FALSE(s.Channels[0].Visible);
  EXPECT_FALSE(s.Channels[1].Visible);
  EXPECT_NEAR(s.Cursors[0].Pos, 0.161932, 1e-6);
  EXPECT_NEAR(s.Cursors[1].Pos, 0.858315, 1e-6);
  EXPECT_EQ(s.Cursors[2].Pos, 1.0 / 6.0);
  EXPECT_EQ(s.Markers[0].Color, 0x2700FFu);
  EXPECT_EQ(s.Channels[1].Color, 0xFF00FFu);
}

TEST(FRAScreen, MarkerPlacementKeepsStartBelowStop) {
  TFRAScreen s;
  s.SetMarkerPos(2, 0.5);
  s.SetMarkerPos(1, 0.7);
  EXPECT_EQ(s.Markers[1].Pos, 0.5);
  s.SetMarkerPos(1, 0.2);
  s.SetMarkerPos(2, -3);
  EXPECT_EQ(s.Markers[2].Pos, 0.2);
  s.SetMarkerPos(3, 0.5);  // ignored
  s.SetMarkerPos(0, 1.7);
  EXPECT_EQ(s.Markers[0].Pos, 1.0);
  EXPECT_EQ(s.Markers[0].TuningWord, RoundInt(15000000.0 * 268435456.0 / 50000000.0));
}

TEST(FRAScreen, MarkerByFrequency) {
  TFRAScreen s;
  s.SetMarkerFreq(0, 1);
  EXPECT_EQ(s.Markers[0].TuningWord, 5);
  EXPECT_NEAR(s.Markers[0].Freq, 0.931, 1e-3);
  EXPECT_EQ(s.Markers[0].Pos, s.MinPos);
  s.SetMarkerFreq(2, 9.99);
  EXPECT_EQ(s.Markers[2].TuningWord, 54);
  EXPECT_NEAR(s.Markers[2].Pos, -0.00007, 1e-5);
  const double before = s.Markers[1].Pos;
  s.SetMarkerFreq(1, -5);
  EXPECT_EQ(s.Markers[1].Pos, before);
  s.SetMarkerFreq(0, 24999999.95);  // rounds to 0x8000000: capped
  EXPECT_EQ(s.Markers[0].TuningWord, MaxTuningWord);
}

TEST(FRAScreen, LayoutOf709x369) {
  TFRAScreen s;
  s.SetSize(709, 369);
  s.ComputeLayout();
  EXPECT_EQ(s.PlotRight, 685);
  EXPECT_EQ(s.PlotWidth, 663);
  EXPECT_EQ(s.BandY, 344);
  EXPECT_EQ(s.PlotBottom, 296);
  EXPECT_EQ(s.PlotHeight, 273);
  EXPECT_EQ(s.RangeLineY, 315);
  EXPECT_EQ(s.PixPerLevel, 273.0 / 12000000.0);
  EXPECT_EQ(s.LevelToY(3000000), s.PlotTop);
  EXPECT_EQ(s.LevelToY(-9000000), s.PlotBottom);
  EXPECT_EQ(s.FreqToX(true, 10), s.PlotLeft);
  EXPECT_EQ(s.PosToX(1), s.PlotRight + 1);
  EXPECT_EQ(s.LevelFracToY(1), s.PlotBottom);
  EXPECT_NEAR(s.CursorLevel(1.0 / 6.0), 10.0, 1e-9);
  EXPECT_NEAR(s.CursorFreq(0), s.Markers[1].Freq, 0.1);
}

// A start on its stop, or above it, is seen as the one generator step above
// the start: never a division by zero, never a view wider than the range.
TEST(FRAScreen, NarrowOrReversedViewIsOneStep) {
  TFRAScreen s;
  s.SetSize(709, 369);
  s.SetMarkerPos(2, 0.4);
  s.SetMarkerPos(1, 0.4);
  s.ComputeLayout();
  const int32_t n = s.Markers[1].TuningWord;
  EXPECT_NEAR(static_cast<double>(s.ViewDecades), std::log10((n + 1.0) / n), 1e-13);
  s.SetMarkerFreq(1, 1e6);
  s.SetMarkerFreq(2, 1000);
  s.ComputeLayout();
  EXPECT_NEAR(static_cast<double>(s.ViewDecades), std::log10((5368710.0 + 1) / 5368710), 1e-13);
  EXPECT_NEAR(std::pow(10.0, static_cast<double>(s.ViewLogStart)), s.Markers[1].Freq, 1e-6);
}

// On a range of few generator steps the view is the range of the markers'
// frequencies, which the sweep measures, and a cursor reads inside it at
// every column; the old view of at least 0.00001 decade read 345 Hz across a
// one-step range at 15 MHz and above 15 MHz.
TEST(FRAScreen, NarrowViewIsTheRangeAndCursorsReadInsideIt) {
  struct Case {
    double start, stop;
  };
  const Case cases[] = {{15000000, 15000000}, {14999999.8, 15000000}, {1e6, 1000002}, {10, 10.3}, {10, 10},
                        {2000, 2001},         {14999900, 15000000}};
  for (const Case& c : cases) {
    TFRAScreen s;
    s.SetSize(709, 369);
    s.SetMarkerFreq(2, c.stop);
    s.SetMarkerFreq(1, c.start);
    if (s.Markers[1].TuningWord >= s.Markers[2].TuningWord)
      s.SetMarkerFreq(1, TuningWordFreq(s.Markers[2].TuningWord - 1));  // the narrowest range: one step
    s.ComputeLayout();
    const double lo = s.Markers[1].Freq, hi = s.Markers[2].Freq;
    EXPECT_NEAR(s.CursorFreq(0), lo, 1e-7 * lo) << c.start;
    EXPECT_NEAR(s.CursorFreq(1), hi, 1e-7 * lo) << c.start;
    EXPECT_EQ(s.FreqToX(false, lo), s.PlotLeft) << c.start;
    EXPECT_EQ(s.FreqToX(false, hi), s.PlotRight + 1) << c.start;
    for (double p : {-0.5, 0.0, 0.3, 1.0, 1.0000000002, 1.5}) {
      EXPECT_GE(s.CursorFreq(p), lo) << c.start << " " << p;
      EXPECT_LE(s.CursorFreq(p), hi) << c.start << " " << p;
    }
  }
}

}  // namespace
}  // namespace selvane
