// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/baseline.h"

#include <functional>

#include <gtest/gtest.h>

#include "graph/trace_points.h"
#include "support/form_fixture.h"
#include "values/scales.h"

namespace selvane {
namespace {

TChArray Values(std::initializer_list<int32_t> v) {
  TChArray a(v.size(), 0);
  size_t i = 0;
  for (int32_t x : v) a.Set(i++, x);
  return a;
}

TEST(BaselineOf, Cases) {
  struct Case {
    const char* name;
    TChArray values;
    int32_t want;
  };
  const Case cases[] = {
      {"worked example, tie rounds to even", Values({0, 5000, 15000}), 2500},
      {"all within 0.05 dB: the rounded mean", Values({-1000000, -999000, -998000, -996000}), -998250},
      {"a span of 119.9 dB", Values({0, -11990000}), 0},
      {"just under 119.9 dB: two lone bins", Values({0, -11989999}), -5995000},
      {"empty", TChArray(0, 0), 0},
      {"one dominant level", Values({-300000, -300000, -300000, -300010, 500000}), -300002},
      // The bin index is rounded: 0.6 of a bin goes up, 0.4 stays, 2.5 goes to the even bin.
      {"a bin fraction above one half goes up", Values({0, 6000, 6000, 20000}), 6000},
      {"a bin fraction below one half stays", Values({0, 0, 4000, 4000, 4000, 20000}), 2400},
      {"a tie at 2.5 goes to the even bin", Values({0, 25000, 25000, 30000, 30000, 30000}), 30000},
  };
  for (const Case& c : cases) EXPECT_EQ(BaselineOf(c.values), c.want) << c.name;
}

class TraceToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.Press(f.form.RunBtn);
    f.Tick(250);  // one complete Auto sweep
    ASSERT_TRUE(f.form.CompSetBtn.Enabled);
    f.Press(f.form.RunBtn);
  }
  std::vector<int32_t> Trace() const {
    std::vector<int32_t> t;
    for (size_t i = 0; i < LengthOf(f.engine.TraceBuf); ++i) t.push_back(f.engine.TraceBuf->Get(i));
    return t;
  }
  test::TFormFixture f;
};

TEST_F(TraceToolsTest, CompensationSetFlattensAndOnRestoresExactly) {
  const std::vector<int32_t> raw = Trace();
  f.Press(f.form.CompSetBtn);
  const std::vector<int32_t> flat = Trace();
  for (int32_t v : flat) EXPECT_EQ(v, flat[0]);
  EXPECT_TRUE(f.form.CompOnBtn.IsDown());
  EXPECT_TRUE(f.form.CompOnBtn.Enabled);
  EXPECT_EQ(f.form.CompOnBtn.FontColor, clFuchsia);
  EXPECT_FALSE(f.engine.TraceInvalid);
  f.Press(f.form.CompOnBtn);  // off: the raw trace again
  EXPECT_EQ(Trace(), raw);
  EXPECT_EQ(f.form.CompOnBtn.FontColor, clPurple);
  f.Press(f.form.CompOnBtn);
  EXPECT_EQ(Trace(), flat);
  f.Press(f.form.CompOnBtn);
  EXPECT_EQ(Trace(), raw);
}

TEST_F(TraceToolsTest, CompensatedSweepMeasuresTheBaseline) {
  f.Press(f.form.CompSetBtn);
  const int32_t b = f.engine.TraceBuf->Get(0);
  f.Press(f.form.RunBtn);  // the same range: the compensation stays
  f.Tick(250);
  for (int32_t v : Trace()) EXPECT_NEAR(v, b, 1) << "every point compensated to the baseline";
}

TEST_F(TraceToolsTest, NewPointsAreCompensatedOnlyWhileOnIsDown) {
  const std::vector<int32_t> raw = Trace();
  f.Press(f.form.CompSetBtn);
  const int32_t b = f.engine.TraceBuf->Get(0);
  f.Press(f.form.CompOnBtn);  // up: the raw trace, and raw points from now on
  f.Press(f.form.RunBtn);
  f.Tick(250);
  f.Press(f.form.RunBtn);
  for (size_t i = 0; i < raw.size(); ++i) ASSERT_NEAR(Trace()[i], raw[i], 1) << i;
  f.Press(f.form.CompOnBtn);  // down again: compensated, and so is the next sweep
  f.Press(f.form.RunBtn);
  f.Tick(250);
  for (int32_t v : Trace()) EXPECT_NEAR(v, b, 1);
}

// A press of "On" sets the button down before its handler shifts the trace
// under a hold; a tick that stores a point between the two must store it as
// the trace still is, uncompensated, or the shift takes the compensation off
// that point a second time.
TEST_F(TraceToolsTest, ATickBetweenOnAndItsHandlerStoresThePointOnce) {
  f.Press(f.form.CompSetBtn);
  const int32_t b = f.engine.TraceBuf->Get(0);
  f.Press(f.form.CompOnBtn);  // up: raw points from now on
  f.Press(f.form.RunBtn);
  f.Tick(120);
  f.form.CompOnBtn.Down = true;  // as a click does, before the handler runs
  f.Tick();
  f.form.CompOnBtnClick();
  const int32_t stored = f.engine.PointIndex;
  ASSERT_GT(stored, 100);
  for (int32_t i = 0; i < stored; ++i) ASSERT_NEAR(Trace()[i], b, 1) << i;
}

// A drag of a start or stop marker, a zoom with the range locked (which
// changes nothing) and a run without a sweep mode: the old points were
// labelled with the new range and read at the wrong frequencies.
TEST_F(TraceToolsTest, AFinishedTraceKeepsItsRangeUntilARunOverAnotherEmptiesIt) {
  TFRAScreen& s = f.screen;
  const TTraceSpan before = SpanOf(s.Channels[0]);
  const double startFreq = s.Channels[0].StartFreq, stopFreq = s.Channels[0].StopFreq;
  const std::vector<int32_t> raw = Trace();
  s.ComputeLayout();
  const int band = s.Height() - 28;
  f.form.GraphMouseDown(true, s.PosToX(s.Markers[1].Pos), band);
  f.form.GraphMouseMove(s.PlotLeft + RoundInt(s.PlotWidth * FreqToPos(106)), band);
  f.form.GraphMouseUp();
  ASSERT_NEAR(s.Markers[1].Freq, 106, 3);
  f.Press(f.form.RLockBtn);
  f.Press(f.form.ZoomAllBtn);
  f.Press(f.form.RLockBtn);
  f.Press(f.form.AutoSweepBtn);  // no sweep mode: Run holds one frequency
  ASSERT_FALSE(f.form.AutoSweepBtn.IsDown());
  f.Tick();
  // Run up: the trace stays where it was measured, its tools with it.
  EXPECT_TRUE(SameSweep(SpanOf(s.Channels[0]), before));
  EXPECT_EQ(s.Channels[0].StartFreq.load(), startFreq);
  EXPECT_EQ(s.Channels[0].StopFreq.load(), stopFreq);
  EXPECT_EQ(Trace(), raw);
  EXPECT_TRUE(f.form.OvrSetBtn.Enabled && f.form.PeakBtn.Enabled && f.form.Exporttrace1.Enabled);
  EXPECT_FALSE(f.form.CompSetBtn.Enabled);  // it would compensate points of another range
  f.Press(f.form.RunBtn);
  f.Tick(20);
  // The run is over the markers' range: the old points are gone, not moved.
  for (int32_t v : Trace()) ASSERT_EQ(v, kEmptyPoint);
  EXPECT_EQ(s.Channels[0].StartPos.load(), s.Markers[1].Pos.load());
  EXPECT_FALSE(f.form.OvrSetBtn.Enabled || f.form.CompSetBtn.Enabled || f.form.PeakBtn.Enabled ||
               f.form.ZoomFitBtn.Enabled);
}

// A trace made invalid with Run up (an instrument came or went) stays so
// until a new sweep: a zoom that changes nothing or a press on the generator
// marker once cleared the mark, and the next run went on over the old points.
TEST(TraceInvalidation, NothingButANewSweepClearsIt) {
  struct Case {
    const char* name;
    std::function<void(test::TFormFixture&)> act;
  };
  const Case cases[] = {
      {"Zoom all with nothing to change", [](test::TFormFixture& f) { f.Press(f.form.ZoomAllBtn); }},
      {"Zoom fit on the trace's own range", [](test::TFormFixture& f) { f.Press(f.form.ZoomFitBtn); }},
      {"a press on the generator marker",
       [](test::TFormFixture& f) {
         f.screen.ComputeLayout();
         f.form.GraphMouseDown(true, f.screen.PosToX(f.screen.Markers[0].Pos), f.screen.Height() - 28);
         f.form.GraphMouseUp();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TFormFixture f;
    f.Press(f.form.SingleSweepBtn);
    f.Press(f.form.RunBtn);
    f.Tick(250);
    ASSERT_FALSE(f.form.RunBtn.IsDown());
    ASSERT_TRUE(f.form.CompSetBtn.Enabled);
    f.engine.TraceInvalid = true;  // as an instrument's arrival or removal leaves it
    f.Tick();
    ASSERT_FALSE(f.form.CompSetBtn.Enabled);
    c.act(f);
    f.Tick();
    EXPECT_TRUE(f.engine.TraceInvalid);
    EXPECT_FALSE(f.form.CompSetBtn.Enabled);
    f.Press(f.form.RunBtn);
    f.Tick(20);  // the new sweep has stored its first points only
    EXPECT_EQ(f.engine.TraceBuf->Get(LengthOf(f.engine.TraceBuf) - 1), kEmptyPoint) << "the old points are gone";
  }
}

TEST_F(TraceToolsTest, ToolsNeedACompleteTraceThatStays) {
  auto tools = [&] {
    return std::vector<bool>{f.form.CompSetBtn.Enabled, f.form.OvrSetBtn.Enabled, f.form.PeakBtn.Enabled,
                             f.form.ZoomFitBtn.Enabled, f.form.Exporttrace1.Enabled};
  };
  const std::vector<bool> none(5, false);
  ASSERT_EQ(tools(), std::vector<bool>(5, true));
  // A range change with Run up, then a run: the trace is emptied at once.
  f.dialogs.inputs.push_back("100");
  f.form.FSetBtnClick(1);
  f.Press(f.form.RunBtn);
  EXPECT_EQ(tools(), none);
  f.Tick(60);
  f.Press(f.form.RunBtn);  // a third of a trace
  EXPECT_EQ(tools(), none);
  // Whatever the buttons showed, a tool pressed now acts on nothing.
  const std::vector<int32_t> part = Trace();
  const TChBuffer overlay = f.engine.OverlayBuf;
  f.form.CompSetBtnClick();
  f.form.OvrSetBtnClick();
  EXPECT_FALSE(f.form.CompOnBtn.IsDown());
  for (size_t i = 0; i < part.size(); ++i) ASSERT_EQ(f.engine.CompBuf->Get(i), 0) << i;
  EXPECT_EQ(Trace(), part);
  EXPECT_EQ(f.engine.OverlayBuf, overlay);
  f.Press(f.form.RunBtn);
  f.Tick(250);
  EXPECT_EQ(tools()[0], true);
  // A range change whose request meets the end of the sweep on its way: the
  // tools stay off for the trace that the restart empties.
  while (f.engine.PointIndex < 201) f.Tick();
  for (int i = 0; i < 10 && f.engine.SettleCount != 3; ++i) {
    f.timer.Fire();  // the tick that completes the sweep posts its end
    if (f.engine.SettleCount != 3) f.window.Drain();
  }
  ASSERT_EQ(f.engine.SettleCount, 3);
  f.dialogs.inputs.push_back("1e6");
  f.form.FSetBtnClick(2);
  f.window.Drain();
  const std::vector<bool> running(5, false);  // Export waits for Run to go up anyway
  EXPECT_EQ(tools(), running);
  f.Tick(3);
  EXPECT_EQ(tools(), running);
}

TEST_F(TraceToolsTest, OverlayCopiesAndInvalidationKeepsItVisible) {
  f.Press(f.form.OvrSetBtn);
  TChannel& overlay = f.screen.Channels[1];
  EXPECT_TRUE(overlay.Visible);
  EXPECT_TRUE(f.form.OvrOnBtn.IsDown());
  EXPECT_NE(overlay.Data, f.engine.TraceBuf);
  EXPECT_EQ(overlay.Data, f.engine.OverlayBuf);
  EXPECT_EQ(overlay.StartFreq.load(), f.screen.Channels[0].StartFreq.load());
  for (size_t i = 0; i < overlay.Data->Size(); ++i) EXPECT_EQ(overlay.Data->Get(i), f.engine.TraceBuf->Get(i));

  f.form.InvalidateTraceTools();
  EXPECT_TRUE(overlay.Visible);
  EXPECT_TRUE(f.form.OvrOnBtn.Enabled);
  EXPECT_FALSE(f.form.OvrSetBtn.Enabled);
  EXPECT_FALSE(f.form.CompSetBtn.Enabled);
  EXPECT_FALSE(f.form.CompOnBtn.Enabled);
  EXPECT_FALSE(f.form.ZoomFitBtn.Enabled);
  f.Press(f.form.OvrOnBtn);
  EXPECT_FALSE(overlay.Visible);
}

}  // namespace
}  // namespace selvane
