// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "link/generator_words.h"
#include "link/meter_report.h"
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
  EXPECT_EQ(r, 1);                 // the first tick serves the run start and rewinds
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
  f.engine.Selgen.Claim(&gen);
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

std::vector<int32_t> Values(const TChArray& a) {
  std::vector<int32_t> v(a.Size());
  for (size_t i = 0; i < v.size(); ++i) v[i] = a.Get(i);
  return v;
}

// A sweep on a claimed generator and a meter that answers with a steady
// report, or fails, or answers after a period has passed; both ports are
// the test's own.
class MeasuredSweepTest : public ::testing::Test {
 protected:
  class TMeter : public IMeterPort {
   public:
    size_t InputReportLength() override { return declared; }
    size_t FeatureReportLength() override { return 10; }
    size_t ReadInputReport(uint8_t* buf, size_t len) override {
      if (late) late();
      if (fail) return 0;
      for (int g = 0; g < 27; ++g) PackSamples(buf + 2 + 3 * g, 2000, 2000);
      buf[1] = 0;
      return shortBy > 0 && len > shortBy ? len - shortBy : len;  // a short answer: its tail is missing
    }
    bool SendFeature(const uint8_t*, size_t) override { return false; }
    size_t ReadFeature(uint8_t*, size_t) override { return 0; }
    bool fail = false;
    size_t shortBy = 0;                  // bytes missing from each answer
    size_t declared = kMeterReportSize;  // the report length the meter declares
    std::function<void()> late;          // runs inside the read
  };

  MeasuredSweepTest() {
    f.engine.Selgen.Claim(&gen);
    f.engine.Selmet.Claim(&meter);
    f.Press(f.form.RunBtn);  // Auto, 10 s
    f.Tick(20);
    gen.Take();
  }

  test::TFormFixture f;
  test::TRecordingGenerator gen;
  TMeter meter;
};

TEST_F(MeasuredSweepTest, ALostFrequencyWordMakesTheNextFrequencyGoInFull) {
  gen.failures = 1;  // this tick's fine step is lost
  f.Tick();
  EXPECT_TRUE(gen.Take().empty());
  f.Tick();
  const int32_t w = f.screen.Markers[0].TuningWord;
  EXPECT_THAT(gen.Take(), ElementsAre(CmdFreqCoarse(w), CmdFreqFine(w - (w & 0xFFFFF00))));
  EXPECT_EQ(f.engine.LastTuningWord, w);
  f.Tick();
  EXPECT_EQ(gen.Take().size(), 1u) << "then fine steps again";
}

// A read that fails, comes back short (the previous report's tail would
// stand in for the fresh samples at its end), or that a period overtakes
// (the timer found the tick still running), feeds nothing into the level and stores no point: the
// sweep stands until the meter answers in time again.
TEST_F(MeasuredSweepTest, AFailedOrLateReadTouchesNeitherLevelNorTrace) {
  struct Case {
    const char* name;
    std::function<void()> spoil, mend;
  };
  const Case cases[] = {
      {"failed", [&] { meter.fail = true; }, [&] { meter.fail = false; }},
      {"late", [&] { meter.late = [&] { f.timer.Overrun(); }; }, [&] { meter.late = nullptr; }},
      {"short", [&] { meter.shortBy = 1; }, [&] { meter.shortBy = 0; }},
      {"declared short", [&] { meter.declared = kMeterReportSize - 3; }, [&] { meter.declared = kMeterReportSize; }},
  };
  for (const Case& c : cases) {
    f.window.Drain();
    const double level = f.engine.LevelDb;
    const int32_t index = f.engine.PointIndex, ring = f.engine.Chain.RingIndex;
    const int32_t decimation = f.engine.Chain.DecimationCounter;
    const std::vector<int32_t> trace = Values(*f.engine.TraceBuf);
    c.spoil();
    f.Tick(3);
    EXPECT_EQ(f.engine.LevelDb, level) << c.name;
    EXPECT_EQ(f.engine.Chain.RingIndex, ring) << c.name;
    EXPECT_EQ(f.engine.Chain.DecimationCounter, decimation) << c.name;
    EXPECT_EQ(f.engine.PointIndex, index) << c.name;
    EXPECT_EQ(Values(*f.engine.TraceBuf), trace) << c.name;
    EXPECT_TRUE(gen.Take().empty()) << c.name << ": no frequency step either";
    c.mend();
    // As after a pause: back a few steps, settle, step on, and store from the
    // first point not stored yet.
    f.Tick(30);
    EXPECT_GT(f.engine.PointIndex, index + 5) << c.name << ": the sweep goes on";
    const std::vector<int32_t> after = Values(*f.engine.TraceBuf);
    EXPECT_TRUE(std::equal(trace.begin(), trace.begin() + index, after.begin())) << c.name;
    EXPECT_NE(after[static_cast<size_t>(index)], kEmptyPoint) << c.name;
    gen.Take();
  }
}

// A meter that stops answering in time is said on the status line and its
// last level leaves the readout; both come back with the first read in time.
TEST_F(MeasuredSweepTest, ASilentMeterIsSaidAndItsLastLevelBlanked) {
  struct Case {
    const char* name;
    std::function<void()> spoil, mend;
    int ticksToSilence;  // a late read counts its overrun too
  };
  const Case cases[] = {
      {"failed", [&] { meter.fail = true; }, [&] { meter.fail = false; }, 3},
      {"short", [&] { meter.shortBy = 1; }, [&] { meter.shortBy = 0; }, 3},
      {"late", [&] { meter.late = [&] { f.timer.Overrun(); }; }, [&] { meter.late = nullptr; }, 2},
  };
  auto said = [&] {
    f.form.UpdateStatusLine();
    return f.form.StatusLine.Text().find("The meter does not answer") != std::string::npos;
  };
  for (const Case& c : cases) {
    f.Tick(7);  // a readout update
    ASSERT_FALSE(f.form.LGVPanel.Caption.empty()) << c.name;
    c.spoil();
    f.Tick(c.ticksToSilence - 1);
    EXPECT_FALSE(said()) << c.name << ": not yet";
    f.Tick();
    EXPECT_TRUE(said()) << c.name;
    EXPECT_TRUE(f.form.LGVPanel.Caption.empty()) << c.name;
    c.mend();
    f.Tick();
    EXPECT_FALSE(said()) << c.name << ": answered again";
    EXPECT_FALSE(f.form.LGVPanel.Caption.empty()) << c.name << ": at once";
  }
}

// A read held so long that periods pass while it runs makes the meter silent
// before it comes back.
TEST_F(MeasuredSweepTest, AReadHeldForPeriodsMakesTheMeterSilentMeanwhile) {
  bool silentInside = false;
  meter.late = [&] {
    for (int k = 0; k < TEngine::kSilentMeterMisses; ++k) f.timer.Overrun();
    silentInside = f.engine.MeterSilent();
  };
  f.Tick();
  EXPECT_TRUE(silentInside);
}

// Whatever the level and the compensation, the stored point is the level
// less the compensation within +-1000 dB: it never wraps around (which
// would flip its sign) and never becomes the empty point.
TEST(StorePoint, ClampsTheLevelBeforeItIsStored) {
  struct Case {
    double levelDb;
    int32_t compensation;
    int32_t want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {-3.5, -200000, -150000},         {-21474.83648, 100000, -100000000},  // the level that rounded to INT32_MIN
      {21474.8, -100000, 100000000},    {999.99, -100000, 100000000},
      {-999.99, 100000, -100000000},    {1e300, 0, 100000000},
      {-1e300, -2000000000, 100000000}, {-inf, 0, -100000000},
      {inf, 2147483647, -100000000},    {nan, 0, kEmptyPoint},
  };
  test::TFormFixture f;
  f.form.CompOnBtn.Down = true;  // compensation on
  f.engine.PublishControls();
  for (const Case& c : cases) {
    f.engine.TraceBuf->Fill(kEmptyPoint);
    f.engine.CompBuf->Set(0, c.compensation);
    f.engine.PointIndex = 0;
    f.engine.LevelDb = c.levelDb;
    f.engine.StorePoint();
    EXPECT_EQ(f.engine.TraceBuf->Get(0), c.want) << c.levelDb << " dB less " << c.compensation;
    EXPECT_EQ(f.engine.PointIndex, 1);
  }
}

}  // namespace
}  // namespace selvane
