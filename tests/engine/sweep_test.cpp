#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "link/generator_words.h"
#include "support/demo_level.h"
#include "support/form_fixture.h"
#include "support/recording_generator.h"

namespace selvane {
namespace {

using test::DemoLevelAt;
using ::testing::ElementsAre;

// A Demo run in virtual time that remembers, tick by tick, where marker 0
// stood and in which ticks a sweep was rewound.
class SweepTest : public ::testing::Test {
 protected:
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      f.Tick();
      ++now;
      pos.push_back(f.screen.Markers[0].Pos);
      // A rewind leaves three settle ticks to go and the point index at -4.
      const bool rewound = f.engine.SettleCount == 3 && f.engine.PointIndex == -4;
      if (rewound && !wasRewound) rewinds.push_back(now);
      wasRewound = rewound;
    }
  }
  void TickUntilRewinds(size_t count, int limit = 5000) {
    while (rewinds.size() < count && now < limit) Tick();
  }
  // Sets a range end as a valid entry with Run up does. The entry and the
  // drags refuse an empty or reversed range; the sequencer still copes with
  // one (a zoom onto two cursors at one pixel gives start = stop).
  void SetRangeEnd(int tag, double hz) {
    f.screen.SetMarkerFreq(tag, hz);
    f.engine.TraceInvalid = true;
  }
  int32_t Point(size_t k) const { return f.engine.TraceBuf->Get(k); }

  test::TFormFixture f;
  int now = 0;
  std::vector<double> pos{0};  // pos[t]: marker 0 after tick t
  std::vector<int> rewinds;
  bool wasRewound = false;
};

TEST_F(SweepTest, DefaultSweepStoresEachPointAtItsOwnFrequency) {
  f.Press(f.form.RunBtn);
  EXPECT_EQ(f.form.RunBtn.Caption, "Demo");
  TickUntilRewinds(2);
  ASSERT_EQ(rewinds.size(), 2u);
  const int r = rewinds[0];
  EXPECT_EQ(r, 1);  // the first tick serves the run start and rewinds
  EXPECT_EQ(rewinds[1] - r, 213);  // N + 12: the last point waits four ticks more at the stop
  const int n = 201;
  ASSERT_EQ(LengthOf(f.engine.TraceBuf), size_t(n));
  EXPECT_EQ(pos[r], f.screen.Markers[1].Pos);
  EXPECT_NEAR(pos[r + 3 + n - 1], f.screen.Markers[2].Pos, 1e-12);  // the last step lands on the stop
  for (int k = 0; k < n; ++k)
    EXPECT_NEAR(Point(k), DemoLevelAt(pos[r + 3 + k]) * 100000, 2) << "point " << k;  // 0.00002 dB
}

TEST_F(SweepTest, SingleSweepReleasesRunAndEnablesTheTools) {
  test::TRecordingGenerator gen;
  f.engine.SelgenDev = &gen;
  f.Press(f.form.SingleSweepBtn);
  EXPECT_FALSE(f.form.AutoSweepBtn.IsDown());
  f.Press(f.form.RunBtn);
  TickUntilRewinds(2);
  EXPECT_FALSE(f.form.RunBtn.IsDown());
  EXPECT_EQ(f.form.RunBtn.Caption, "Run");
  EXPECT_TRUE(f.form.OvrSetBtn.Enabled);
  EXPECT_TRUE(f.form.CompSetBtn.Enabled);
  EXPECT_TRUE(f.form.ZoomFitBtn.Enabled);
  EXPECT_FALSE(f.engine.TraceInvalid);
  EXPECT_FALSE(f.screen.Sweeping);
  EXPECT_EQ(f.screen.Markers[0].Pos, f.screen.Markers[1].Pos);
  gen.Take();
  Tick();
  EXPECT_THAT(gen.Take(), ElementsAre(CmdStop1(false), kCmdStop2, kCmdStop3, CmdRun(false)));
  Tick(300);
  EXPECT_EQ(rewinds.size(), 2u);  // no further sweep
}

TEST_F(SweepTest, AutoRepeatsWithoutEmptyingTheTrace) {
  f.Press(f.form.RunBtn);
  TickUntilRewinds(2);
  std::vector<int32_t> first;
  for (size_t k = 0; k < 201; ++k) first.push_back(Point(k));
  Tick(20);  // early in the second sweep: points 0..11 rewritten, the rest kept
  for (size_t k = 0; k < 201; ++k) {
    EXPECT_NE(Point(k), kEmptyPoint) << k;
    EXPECT_EQ(Point(k), first[k]) << k;  // the same levels again
  }
  EXPECT_TRUE(f.form.RunBtn.IsDown());
  EXPECT_EQ(f.engine.PointIndex, 13);
}

TEST_F(SweepTest, StartEqualToStopNeverCompletes) {
  SetRangeEnd(1, 1000);
  SetRangeEnd(2, 1000);
  f.Press(f.form.SingleSweepBtn);
  f.Press(f.form.RunBtn);
  Tick(600);
  EXPECT_EQ(rewinds.size(), 1u);
  EXPECT_TRUE(f.form.RunBtn.IsDown());
  EXPECT_EQ(f.engine.PointIndex, 201);
  for (size_t k = 0; k < 201; ++k) EXPECT_EQ(Point(k), Point(0));
}

TEST_F(SweepTest, StartAboveStopStoresTwoPointsAndCompletesNineTicksLater) {
  SetRangeEnd(2, 1000);
  SetRangeEnd(1, 1000000);
  f.Press(f.form.RunBtn);
  TickUntilRewinds(3);
  ASSERT_EQ(rewinds.size(), 3u);
  EXPECT_EQ(rewinds[1] - rewinds[0], 9);
  EXPECT_EQ(rewinds[2] - rewinds[1], 9);
  EXPECT_EQ(Point(0), Point(1));
  EXPECT_NEAR(Point(0), DemoLevelAt(f.screen.Markers[1].Pos) * 100000, 2);
  EXPECT_EQ(Point(2), kEmptyPoint);
}

TEST_F(SweepTest, PauseFreezesAndARestartWhilePausedRewindsAndStaysPaused) {
  f.Press(f.form.RunBtn);
  Tick(50);
  const int32_t index = f.engine.PointIndex;
  const double marker = f.screen.Markers[0].Pos;
  std::vector<int32_t> before;
  for (size_t k = 0; k < 201; ++k) before.push_back(Point(k));
  f.Press(f.form.PauseBtn);
  Tick(30);
  EXPECT_EQ(f.engine.PointIndex, index);
  EXPECT_EQ(f.screen.Markers[0].Pos, marker);
  // The resume steps back eleven steps, settles three ticks and steps on,
  // storing again only from the first point not stored yet.
  f.Press(f.form.PauseBtn);
  Tick();
  EXPECT_EQ(f.engine.PointIndex, index - 11);
  EXPECT_EQ(f.engine.SettleCount, 3);
  EXPECT_NEAR(f.screen.Markers[0].Pos, marker - 11 * f.engine.SweepStep, 1e-12);
  Tick(14);
  EXPECT_EQ(f.engine.PointIndex, index);
  EXPECT_NEAR(f.screen.Markers[0].Pos, marker, 1e-12);
  for (size_t k = 0; k < 201; ++k) EXPECT_EQ(Point(k), before[k]) << "point " << k;
  Tick();
  EXPECT_EQ(f.engine.PointIndex, index + 1);
  EXPECT_NEAR(Point(index), DemoLevelAt(pos[now - 5]) * 100000, 2);

  f.Press(f.form.PauseBtn);
  f.Press(f.form.SwRstBtn);
  Tick();
  EXPECT_EQ(rewinds.size(), 2u);
  EXPECT_EQ(f.screen.Markers[0].Pos, f.screen.Markers[1].Pos);
  Tick(30);
  EXPECT_EQ(f.engine.SettleCount, 3);  // still paused at the start
  EXPECT_EQ(f.engine.PointIndex, -4);
}

TEST_F(SweepTest, RestartDuringTheSettleTicksWaitsForThem) {
  f.Press(f.form.RunBtn);
  Tick();
  ASSERT_EQ(rewinds, std::vector<int>{1});
  f.Press(f.form.SwRstBtn);
  Tick(3);
  EXPECT_EQ(rewinds.size(), 1u);
  Tick();
  EXPECT_EQ(rewinds, (std::vector<int>{1, 5}));
}

TEST_F(SweepTest, ReleasingBothModesHoldsTheGeneratorWhereItIs) {
  f.Press(f.form.RunBtn);
  Tick(40);
  f.Press(f.form.AutoSweepBtn);  // Auto up: no sweep mode
  EXPECT_FALSE(f.engine.SweepActive);
  EXPECT_TRUE(f.screen.GenMarkerMovable);
  const double marker = f.screen.Markers[0].Pos;
  Tick(20);
  EXPECT_EQ(f.screen.Markers[0].Pos, marker);
  f.Press(f.form.AutoSweepBtn);  // back: the sweep restarts
  EXPECT_TRUE(f.engine.SweepRestart);
  Tick();
  EXPECT_EQ(rewinds.size(), 2u);
}

}  // namespace
}  // namespace selvane
