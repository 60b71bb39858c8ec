// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/cursor_readouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "support/trace_span.h"
#include "values/scales.h"

namespace selvane {
namespace {

// A graph whose view is 100 Hz .. 10 kHz with a live trace of 3 points on it
// (100 Hz, 1 kHz, 10 kHz), 700 pixels wide.
class CursorReadoutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.SetSize(709, 369);
    s.SetMarkerFreq(1, 100);
    s.SetMarkerFreq(2, 10000);
    TChBuffer b = NewChBuffer(3, 0);
    b->Set(0, -1000000);
    b->Set(1, 0);
    b->Set(2, -2000000);
    TChannel& live = s.Channels[0];
    live.Data = b;
    live.Visible = true;
    test::SetSpanHz(live, 100, 10000);
    s.ShowCursors(true, false);
    s.ComputeLayout();
  }
  // Fraction of the view at frequency f.
  double At(double f) const {
    return static_cast<double>((std::log10(static_cast<long double>(f)) - s.ViewLogStart) / s.ViewDecades);
  }
  TFRAScreen s;
};

TEST_F(CursorReadoutsTest, LevelsInterpolatedAtTheCursorsAndTheirDifference) {
  s.Cursors[0].Pos = At(std::sqrt(10.0) * 100);  // halfway from -10 dB to 0 dB on log frequency
  s.Cursors[1].Pos = At(10000);                  // on the last point
  TCursorReadouts r = CursorReadouts(s);
  EXPECT_EQ(r.level[0], "-5.00 dB");
  EXPECT_EQ(r.level[1], "-20.0 dB");
  EXPECT_EQ(r.levelDiff, "d =-15.0 dB");  // cursor 1 less cursor 0, signed
  std::swap(s.Cursors[0].Pos, s.Cursors[1].Pos);
  EXPECT_EQ(CursorReadouts(s).levelDiff, "d = 15.0 dB");
  EXPECT_EQ(CursorReadouts(s).peak, "");
}

TEST_F(CursorReadoutsTest, NothingWhereTheTraceHasNoLevel) {
  s.Cursors[0].Pos = At(1000);
  s.Cursors[1].Pos = At(5000);
  s.Channels[0].Data->Set(2, kEmptyPoint);  // a sweep under way
  TCursorReadouts r = CursorReadouts(s);
  EXPECT_EQ(r.level[0], " 0 dB");
  EXPECT_EQ(r.level[1], "");
  EXPECT_EQ(r.levelDiff, "");
  test::SetSpanHz(s.Channels[0], 2000, 10000);  // cursor 0 left of the trace
  EXPECT_EQ(CursorReadouts(s).level[0], "");
  test::SetSpanHz(s.Channels[0], 100, 10000);
  s.ShowCursors(false, false);
  r = CursorReadouts(s);
  EXPECT_EQ(r.level[0] + r.level[1] + r.levelDiff, "");
}

TEST_F(CursorReadoutsTest, PeakLineOnlyWhileCursorsViewAndLevelsStay) {
  s.ShowCursors(true, true);
  SetPeakMark(s, "f0 = 1.000 KHz");
  EXPECT_EQ(CursorReadouts(s).peak, "f0 = 1.000 KHz");
  struct Change {
    const char* name;
    std::function<void(TFRAScreen&)> apply;
  };
  const Change changes[] = {
      {"a cursor dragged", [](TFRAScreen& x) { x.Cursors[3].Pos += 0.01; }},
      {"the horizontal cursors hidden", [](TFRAScreen& x) { x.ShowCursors(true, false); }},
      {"the view zoomed", [](TFRAScreen& x) { x.SetMarkerFreq(2, 5000); }},
      {"the level range zoomed", [](TFRAScreen& x) { x.LevelTop = 1000000; }},
      // Cursors and view where Peak left them, but not the trace it read.
      {"a new trace of the same points", [](TFRAScreen& x) { x.Channels[0].Data = x.Channels[0].Data->Copy(); }},
      {"the trace's range", [](TFRAScreen& x) { test::SetSpanHz(x.Channels[0], 100, 9000); }},
      // Last: the buffer is the fixture's own.
      {"a point of the trace swept again",
       [](TFRAScreen& x) { x.Channels[0].Data->Set(1, x.Channels[0].Data->Get(1) + 1); }},
  };
  for (const Change& c : changes) {
    TFRAScreen copy;
    copy.Channels[0].Data = s.Channels[0].Data;
    SetSpan(copy.Channels[0], SpanOf(s.Channels[0]), 3);
    copy.PeakMark = s.PeakMark;
    for (int i = 0; i < 4; ++i) copy.Cursors[i] = s.Cursors[i];
    copy.SetMarkerFreq(1, 100);
    copy.SetMarkerFreq(2, 10000);
    ASSERT_TRUE(PeakMarkApplies(copy)) << c.name;
    c.apply(copy);
    EXPECT_FALSE(PeakMarkApplies(copy)) << c.name;
  }
}

}  // namespace
}  // namespace selvane
