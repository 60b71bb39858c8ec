// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "values/scales.h"
#include "support/form_fixture.h"

namespace selvane {
namespace {

using test::TFormFixture;

class PointerTest : public ::testing::Test {
 protected:
  int H() const { return f.screen.Height(); }
  int MarkerX(int i) const { return f.screen.PosToX(f.screen.Markers[i].Pos); }
  TFormFixture f;
};

TEST_F(PointerTest, BandRowsAreH36ToH20) {
  struct Case {
    int dy;
    bool inBand;
  };
  for (Case c : {Case{37, false}, {36, true}, {20, true}, {19, false}}) {
    bool inBand = true;
    int index = 5;
    const bool hit = f.screen.HitMarker(MarkerX(0), H() - c.dy, inBand, index);
    EXPECT_EQ(hit, c.inBand) << c.dy;
    EXPECT_EQ(inBand, c.inBand) << c.dy;
    EXPECT_EQ(index, c.inBand ? 0 : -1) << c.dy;
  }
  const double before = f.screen.Markers[0].Pos;
  f.form.GraphMouseDown(true, 300, H() - 19);  // no band click either
  EXPECT_EQ(f.screen.Markers[0].Pos, before);
}

TEST_F(PointerTest, BandClickMovesTheGeneratorAndDragFollows) {
  f.form.GraphMouseDown(true, 400, H() - 25);
  EXPECT_EQ(f.form.DragMarker, -1);
  EXPECT_EQ(MarkerX(0), 400);
  EXPECT_TRUE(f.engine.FreqResync);
  f.engine.FreqResync = false;
  f.form.GraphMouseDown(true, 402, H() - 25);  // on the marker: a drag
  EXPECT_EQ(f.form.DragMarker, 0);
  f.form.GraphMouseMove(500, 10);  // whatever Y is
  EXPECT_EQ(MarkerX(0), 500);
  EXPECT_TRUE(f.engine.FreqResync);
  f.form.GraphMouseUp();
  EXPECT_EQ(f.form.DragMarker, -1);
  EXPECT_FALSE(f.engine.SweepRestart);
}

TEST_F(PointerTest, StackedStartAndStopPullApart) {
  f.screen.SetMarkerPos(2, 0);
  f.form.GraphMouseDown(true, f.screen.PlotLeft, H() - 25);
  EXPECT_EQ(f.form.DragMarker, 2);
  f.form.GraphMouseMove(300, H() - 25);
  f.form.GraphMouseUp();
  EXPECT_EQ(f.screen.Markers[1].Pos, 0.0);
  EXPECT_EQ(MarkerX(2), 300);
}

// A dragged end stops one generator step inside the other, wherever the
// pointer goes, so the range never becomes a single frequency (the start
// dragged onto the stop at 15 MHz once gave 15 MHz to 15 MHz).
TEST_F(PointerTest, ADraggedRangeEndStaysOneStepInsideTheOther) {
  struct Case {
    const char* name;
    int marker;
    double otherPos;
    bool toRight;
  };
  const Case cases[] = {
      {"start onto the stop at 15 MHz", 1, 1.0, true},
      {"start onto the stop in mid-band", 1, 0.5, true},
      {"stop onto the start at 10 Hz", 2, 0.0, false},
      {"stop onto the start in mid-band", 2, 0.5, false},
  };
  for (const Case& c : cases) {
    TFormFixture g;
    TFRAScreen& s = g.screen;
    const int other = 3 - c.marker;
    s.SetMarkerPos(other, c.otherPos);
    s.SetMarkerPos(c.marker, c.marker == 1 ? 0.2 : 0.8);
    const int h = s.Height();
    g.form.GraphMouseDown(true, s.PosToX(s.Markers[c.marker].Pos), h - 25);
    ASSERT_EQ(g.form.DragMarker, c.marker) << c.name;
    EXPECT_TRUE(g.engine.TraceInvalid) << c.name;
    const int beyond = c.toRight ? 1 : -1;  // one pixel past the other end, then far past
    for (int x : {s.PosToX(c.otherPos) + beyond, s.PosToX(c.otherPos) + 60 * beyond}) {
      g.form.GraphMouseMove(x, h - 25);
      const int32_t start = s.Markers[1].TuningWord, stop = s.Markers[2].TuningWord;
      EXPECT_EQ(stop - start, 1) << c.name << " at x " << x;
      EXPECT_LT(s.Markers[1].Pos, s.Markers[2].Pos) << c.name;
      EXPECT_EQ(s.Markers[other].Pos, c.otherPos) << c.name;
    }
    g.form.GraphMouseUp();
  }
}

// The right end of the band is 15 MHz itself, not the column before it.
TEST_F(PointerTest, StopDraggedPastTheRightEndReaches15MHz) {
  f.screen.SetMarkerFreq(2, 1000000);
  f.form.GraphMouseDown(true, MarkerX(2), H() - 25);
  ASSERT_EQ(f.form.DragMarker, 2);
  f.form.GraphMouseMove(f.screen.PlotRight + 40, H() - 25);
  f.form.GraphMouseUp();
  EXPECT_EQ(f.screen.Markers[2].Pos, 1.0);
  EXPECT_EQ(f.screen.Markers[2].Freq, QuantizeFreq(15000000));
  EXPECT_FALSE(f.screen.ZoomFreqAll()) << "the full range already";
}

TEST_F(PointerTest, DuringASweepOnlyUnlockedRangeMarkersReact) {
  f.Press(f.form.RunBtn);
  f.Tick(20);
  f.form.GraphMouseMove(300, H() - 25);
  EXPECT_EQ(f.form.PointerShape, TPointerShape::crDefault);
  f.form.GraphMouseDown(true, 300, H() - 25);
  EXPECT_EQ(f.form.DragMarker, -1);
  f.form.GraphMouseMove(MarkerX(2), H() - 25);
  EXPECT_EQ(f.form.PointerShape, TPointerShape::crSizeWE);

  // Grabbing the stop holds the sweep until release, which restarts it.
  f.form.GraphMouseDown(true, MarkerX(2), H() - 25);
  EXPECT_EQ(f.form.DragMarker, 2);
  EXPECT_TRUE(f.engine.EngineHold);
  const int32_t index = f.engine.PointIndex;
  f.Tick(5);
  EXPECT_EQ(f.engine.PointIndex, index);
  f.form.GraphMouseMove(500, H() - 25);
  f.form.GraphMouseUp();
  EXPECT_TRUE(f.engine.SweepRestart);
  EXPECT_FALSE(f.engine.EngineHold);
  EXPECT_FALSE(f.form.ZoomFitBtn.Enabled);

  f.Press(f.form.RLockBtn);
  int marker = 0;
  bool inBand = false;
  EXPECT_FALSE(f.screen.HitMarker(MarkerX(2), H() - 25, inBand, marker));
}

TEST_F(PointerTest, ARangeMarkerDragWithRunUpKeepsTheToolsOfTheCompleteTrace) {
  f.Press(f.form.SingleSweepBtn);
  f.Press(f.form.RunBtn);
  f.Tick(250);
  ASSERT_FALSE(f.form.RunBtn.IsDown());
  ASSERT_TRUE(f.form.CompSetBtn.Enabled);
  f.form.GraphMouseDown(true, MarkerX(2), H() - 25);
  ASSERT_EQ(f.form.DragMarker, 2);
  EXPECT_FALSE(f.engine.EngineHold);
  f.form.GraphMouseMove(400, H() - 25);
  f.form.GraphMouseUp();
  EXPECT_TRUE(f.engine.TraceInvalid);
  EXPECT_FALSE(f.engine.SweepRestart);
  EXPECT_TRUE(f.form.CompSetBtn.Enabled);
  EXPECT_TRUE(f.form.OvrSetBtn.Enabled);
  EXPECT_TRUE(f.form.ZoomFitBtn.Enabled);
  EXPECT_FALSE(f.engine.EngineHold);
}

TEST_F(PointerTest, AClickInThePlotKeepsARestartThatIsPending) {
  f.Press(f.form.RunBtn);
  f.Tick(30);
  f.form.SwGaugeBar.SetPosition(20);  // a wheel notch: new trace, restart asked for
  ASSERT_TRUE(f.engine.SweepRestart);
  f.form.GraphMouseDown(true, 300, 100);
  f.form.GraphMouseUp();
  EXPECT_TRUE(f.engine.SweepRestart);
  f.Tick();
  EXPECT_EQ(f.engine.PointIndex, -4) << "restarted on the new trace";
}

TEST_F(PointerTest, OriginPressBeepsAndAnyOtherClearsIt) {
  f.form.GraphMouseDown(true, 0, 0);
  EXPECT_TRUE(f.form.OriginClicked);
  EXPECT_EQ(f.dialogs.beeps, 1);
  f.form.GraphMouseDown(false, 5, 5);  // not the left button: ignored
  EXPECT_TRUE(f.form.OriginClicked);
  f.form.GraphMouseDown(true, 0, 1);
  EXPECT_FALSE(f.form.OriginClicked);
}

TEST_F(PointerTest, CursorsShowHitAndDrag) {
  f.Press(f.form.FreqCurBtn);
  f.Press(f.form.LvlCurBtn);
  EXPECT_TRUE(f.form.ZoomAreaBtn.Enabled);
  for (const TGraphCursor& c : f.screen.Cursors) EXPECT_TRUE(c.Visible);
  const int x0 = f.screen.PosToX(f.screen.Cursors[0].Pos);
  const int y2 = f.screen.LevelFracToY(f.screen.Cursors[2].Pos);
  TCursorHit hit;
  ASSERT_TRUE(f.screen.HitCursor(x0, y2, hit));
  EXPECT_EQ(hit, (TCursorHit{2, 2}));  // the horizontal one wins at a crossing
  f.form.GraphMouseMove(x0, 100);
  EXPECT_EQ(f.form.PointerShape, TPointerShape::crSizeWE);
  f.form.GraphMouseDown(true, x0 + 3, 100);
  f.form.GraphMouseMove(-50, 100);
  EXPECT_EQ(f.screen.Cursors[0].Pos, f.screen.MinPos);
  f.form.GraphMouseUp();
  f.form.GraphMouseDown(true, 300, y2);
  f.form.GraphMouseMove(300, 1000);
  EXPECT_EQ(f.screen.Cursors[2].Pos, 1.0);
}

class ZoomTest : public ::testing::Test {
 protected:
  TFRAScreen s;
};

TEST_F(ZoomTest, FreqCursorsTwiceInARow) {
  s.ShowCursors(true, false);
  const double a = s.Cursors[0].Pos, b = s.Cursors[1].Pos;
  ASSERT_TRUE(s.ZoomToFreqCursors());
  EXPECT_DOUBLE_EQ(s.Markers[1].Pos, a);
  EXPECT_DOUBLE_EQ(s.Markers[2].Pos, b);
  EXPECT_EQ(s.Cursors[0].Pos, s.MinPos);
  EXPECT_EQ(s.Cursors[1].Pos, s.MaxPos);
  EXPECT_FALSE(s.ZoomToFreqCursors());
}

// Cursors on one generator step would give a range whose start is its stop
// (an empty graph with one label): the zoom changes nothing then.
TEST(Zoom, FreqCursorsLessThanAStepApartChangeNothing) {
  struct Case {
    double p0, p1;
    bool zooms;
  };
  for (const Case c : {Case{0.5, 0.5, false}, {0.5, 0.500001, false}, {0.500001, 0.5, false}, {0.1, 0.9, true}}) {
    TFRAScreen z;
    z.ShowCursors(true, false);
    z.SetMarkerFreq(1, 1000);
    z.SetMarkerFreq(2, 1001);
    z.Cursors[0].Pos = c.p0;
    z.Cursors[1].Pos = c.p1;
    EXPECT_EQ(z.ZoomToFreqCursors(), c.zooms) << c.p0 << " " << c.p1;
    EXPECT_LT(z.Markers[1].TuningWord.load(), z.Markers[2].TuningWord.load()) << c.p0 << " " << c.p1;
    if (!c.zooms) {
      EXPECT_EQ(z.Cursors[0].Pos, c.p0);
    }
  }
}

TEST_F(ZoomTest, FreqAllPutsCursorZeroLeftOfCursorOne) {
  s.ShowCursors(true, false);
  s.SetMarkerPos(2, 0.8);
  s.SetMarkerPos(1, 0.2);
  s.Cursors[0].Pos = 0.75;
  s.Cursors[1].Pos = 0.25;
  const double a = 0.2 + 0.6 * 0.75, b = 0.2 + 0.6 * 0.25;
  ASSERT_TRUE(s.ZoomFreqAll());
  EXPECT_DOUBLE_EQ(s.Cursors[0].Pos, b);
  EXPECT_DOUBLE_EQ(s.Cursors[1].Pos, a);
  EXPECT_EQ(s.Markers[1].Pos, 0.0);
  EXPECT_FALSE(s.ZoomFreqAll());
}

// Zoom all widens the end that is short of its limit, also when the other
// one is at its limit already.
TEST(ZoomFreqAll, WidensWhenOnlyOneEndIsAtItsLimit) {
  struct Case {
    const char* name;
    double start, stop;
  };
  for (const Case& c : {Case{"start at 10 Hz", 10, 50000}, Case{"stop at 15 MHz", 2000, 15000000}}) {
    TFRAScreen s;
    s.SetMarkerFreq(2, c.stop);
    s.SetMarkerFreq(1, c.start);
    EXPECT_TRUE(s.ZoomFreqAll()) << c.name;
    EXPECT_EQ(s.Markers[1].Freq, QuantizeFreq(10)) << c.name;
    EXPECT_EQ(s.Markers[2].Freq, QuantizeFreq(15000000)) << c.name;
  }
}

// On a range of a few generator steps Zoom area takes the frequencies the
// cursors read: the new range lies inside the old and its ends are the words
// nearest the readouts, so the cursors never leave the range they showed.
TEST_F(ZoomTest, FreqCursorsOnAFewStepsTakeWhatTheCursorsRead) {
  s.SetSize(709, 369);
  s.SetMarkerFreq(2, 12);
  s.SetMarkerFreq(1, 10);  // 10 steps of 0.19 Hz, the positions up to half a step off
  s.ComputeLayout();
  const int32_t lo = s.Markers[1].TuningWord, hi = s.Markers[2].TuningWord;
  s.ShowCursors(true, false);
  s.Cursors[0].Pos = 0.05;
  s.Cursors[1].Pos = 0.95;
  const double fa = s.CursorFreq(0.05), fb = s.CursorFreq(0.95);
  ASSERT_TRUE(s.ZoomToFreqCursors());
  EXPECT_EQ(s.Markers[1].TuningWord, MarkerTuningWord(fa));
  EXPECT_EQ(s.Markers[2].TuningWord, MarkerTuningWord(fb));
  EXPECT_GE(s.Markers[1].TuningWord, lo);
  EXPECT_LE(s.Markers[2].TuningWord, hi);
  s.ComputeLayout();
  // The cursors sit at the fractions MinPos and MaxPos of the new view.
  EXPECT_NEAR(s.CursorFreq(s.Cursors[0].Pos), s.Markers[1].Freq, 0.002);
  EXPECT_NEAR(s.CursorFreq(s.Cursors[1].Pos), s.Markers[2].Freq, 0.002);
}

TEST_F(ZoomTest, FitLevel) {
  s.ZoomFitLevel();  // no live trace drawn
  EXPECT_EQ(s.LevelTop, 3000000);
  EXPECT_EQ(s.LevelBottom, -9000000);
  EXPECT_FALSE(s.LevelFitZoom);
  s.TraceMin = s.TraceMax = 2352;  // flat, as a through connection: +-1 dB around it
  s.ZoomFitLevel();
  EXPECT_EQ(s.LevelTop, 102352);
  EXPECT_EQ(s.LevelBottom, -97648);
  EXPECT_TRUE(s.LevelFitZoom);
  s.TraceMin = -5285700;  // flat within 0.004 dB: the same 2 dB around its middle
  s.TraceMax = -5285300;
  s.ZoomFitLevel();
  EXPECT_EQ(s.LevelTop, -5185500);
  EXPECT_EQ(s.LevelBottom, -5385500);
  s.TraceMin = s.TraceMax = 0x7FFFFFFF - 10;  // the margin never wraps
  s.ZoomFitLevel();
  EXPECT_EQ(s.LevelTop, 0x7FFFFFFF);
  EXPECT_LT(s.LevelBottom, s.LevelTop);
  s.TraceMax = 0;
  s.TraceMin = -4000000;
  s.ZoomFitLevel();
  EXPECT_EQ(s.LevelTop, 80000);
  EXPECT_EQ(s.LevelBottom, -4080000);
  EXPECT_TRUE(s.LevelFitZoom);
  const double q = s.Cursors[2].Pos;
  s.ZoomLevelAll();  // after a fit the cursors keep their fractions
  EXPECT_EQ(s.Cursors[2].Pos, q);
  EXPECT_EQ(s.LevelTop, 3000000);
}

TEST_F(ZoomTest, LevelCursorsAndBack) {
  s.Cursors[2].Pos = s.Cursors[3].Pos = 0.5;
  s.ZoomToLevelCursors();  // the same row: nothing
  EXPECT_EQ(s.LevelTop, 3000000);
  s.Cursors[2].Pos = 0.25;  // 0 dB
  s.Cursors[3].Pos = 0.75;  // -60 dB
  s.ZoomToLevelCursors();
  EXPECT_EQ(s.LevelTop, 0);
  EXPECT_EQ(s.LevelBottom, -6000000);
  EXPECT_EQ(s.Cursors[2].Pos, 0.0);
  s.ZoomLevelAll();  // the cursors keep their levels
  EXPECT_DOUBLE_EQ(s.Cursors[2].Pos, 0.25);
  EXPECT_DOUBLE_EQ(s.Cursors[3].Pos, 0.75);
}

// A zoom to the level cursors ends the fit: Zoom all then moves the cursors
// to their levels on the full range instead of leaving them on its edges.
TEST_F(ZoomTest, LevelAllAfterFitThenCursorsKeepsTheCursorsLevels) {
  s.ShowCursors(false, true);
  s.TraceMax = 0;
  s.TraceMin = -4000000;
  s.ZoomFitLevel();  // +0.8 .. -40.8 dB
  s.Cursors[2].Pos = 0.25;
  s.Cursors[3].Pos = 0.75;
  s.ZoomToLevelCursors();
  const int32_t top = s.LevelTop, bottom = s.LevelBottom;
  ASSERT_EQ(s.Cursors[2].Pos, 0.0);
  ASSERT_EQ(s.Cursors[3].Pos, 1.0);
  s.ZoomLevelAll();
  EXPECT_DOUBLE_EQ(s.Cursors[2].Pos, (3000000.0 - top) / 12000000);
  EXPECT_DOUBLE_EQ(s.Cursors[3].Pos, (3000000.0 - bottom) / 12000000);
}

TEST(ZoomButtons, FitWhenTheViewIsTheTraceRange) {
  TFormFixture f;
  f.Press(f.form.RunBtn);
  f.Tick(250);
  f.Press(f.form.RunBtn);
  f.screen.TraceMin = -8000000;
  f.screen.TraceMax = 1000000;
  f.Press(f.form.ZoomFitBtn);
  EXPECT_FALSE(f.engine.TraceInvalid);  // the view already is the trace's range
  EXPECT_TRUE(f.screen.FreqFitZoom);
  EXPECT_EQ(f.screen.LevelTop, 1000000 + 180000);
}

TEST(ZoomButtons, AreaDuringARunRestartsOverTheCursorRange) {
  TFormFixture f;
  f.Press(f.form.FreqCurBtn);
  f.Press(f.form.RunBtn);
  f.Tick(250);
  ASSERT_TRUE(f.form.ZoomFitBtn.Enabled);
  f.Press(f.form.ZoomAreaBtn);
  EXPECT_TRUE(f.engine.SweepRestart);
  EXPECT_TRUE(f.engine.TraceInvalid);
  EXPECT_FALSE(f.form.ZoomFitBtn.Enabled);
  EXPECT_NEAR(f.screen.Markers[1].Freq, 100, 1);
  f.engine.SweepRestart = false;
  f.Press(f.form.ZoomAreaBtn);  // again: nothing changes, nothing restarts
  EXPECT_FALSE(f.engine.SweepRestart);
  f.Press(f.form.RLockBtn);
  EXPECT_FALSE(f.form.ZoomAreaBtn.Enabled);
  f.Press(f.form.ZoomAllBtn);  // locked: the range stays
  EXPECT_NEAR(f.screen.Markers[1].Freq, 100, 1);
  EXPECT_TRUE(f.engine.TraceInvalid) << "a zoom that changes nothing leaves a pending invalidation";
}

}  // namespace
}  // namespace selvane
