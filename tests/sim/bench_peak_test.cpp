// SPDX-License-Identifier: GPL-3.0-or-later
// Peak and the cursor levels on a real sweep of the virtual bench through a
// series RLC band-pass, against the circuit's exact half-power points. The
// measured trace itself reads up to 0.5 dB high on the skirts here (the
// level chain during a 10 s sweep), which moves its crossings by up to about
// half a point spacing; the tenth-of-a-spacing check of the search itself is
// on exact traces in tests/graph/peak_finder_test.cpp.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "fit/fit_text.h"
#include "fit/resonance_fit.h"
#include "graph/cursor_readouts.h"
#include "graph/peak_finder.h"
#include "graph/peak_text.h"
#include "sim/bench_fixture.h"

namespace selvane::sim {
namespace {

TEST(BenchPeak, RlcBandPassHalfPowerPointsWithinAPointSpacing) {
  struct Case {
    double f0, q;
  };
  for (const Case c : {Case{10000, 2}, Case{2000, 5}, Case{300000, 1}}) {
    TBenchFixture f;
    f.bench.SetDevice(MakeRlcBandPass(c.f0, c.q));
    f.PlugBoth();
    ASSERT_TRUE(f.engine.Selgen.Present() && f.engine.Selmet.Present());
    f.Press(f.form.SingleSweepBtn);
    f.Press(f.form.RunBtn);
    for (int i = 0; i < 400 && f.form.RunBtn.IsDown(); ++i) f.Tick();
    ASSERT_FALSE(f.form.RunBtn.IsDown());
    ASSERT_TRUE(f.form.PeakBtn.Enabled);
    f.Press(f.form.PeakBtn);

    TFRAScreen& s = f.screen;
    s.ComputeLayout();
    const TChannel& live = s.Channels[0];
    const size_t n = LengthOf(live.Data);
    const double spacing = std::log(live.StopFreq / live.StartFreq) / static_cast<double>(n - 1);
    const double lo = c.f0 * (std::sqrt(1 + 1 / (4 * c.q * c.q)) - 1 / (2 * c.q));
    const double hi = c.f0 * (std::sqrt(1 + 1 / (4 * c.q * c.q)) + 1 / (2 * c.q));
    const double curLo = s.CursorFreq(s.Cursors[0].Pos), curHi = s.CursorFreq(s.Cursors[1].Pos);
    EXPECT_LT(std::fabs(std::log(curLo / lo)) / spacing, 1) << c.f0 << ": " << curLo << " vs " << lo;
    EXPECT_LT(std::fabs(std::log(curHi / hi)) / spacing, 1) << c.f0 << ": " << curHi << " vs " << hi;
    const TPeakResult r = FindPeak(*live.Data, SpanOf(live));
    ASSERT_TRUE(r.q);
    EXPECT_EQ(CursorReadouts(s).peak, PeakLines(r, FitResonance(*live.Data, SpanOf(live), MeterSeenOf(live))).text);
    // The level readouts at the two cursors: half power below the peak, alike.
    const std::string l0 = CursorReadouts(s).level[0], l1 = CursorReadouts(s).level[1];
    EXPECT_EQ(l0, l1) << c.f0;
    EXPECT_EQ(CursorReadouts(s).levelDiff, "d = 0 dB") << c.f0;
  }
}

// Ticks until `sweeps` more sweeps have completed: a rewind from the last point.
void TickSweeps(TBenchFixture& f, int sweeps) {
  for (int tick = 0; sweeps > 0 && tick < 500 * sweeps; ++tick) {
    const bool atEnd = f.engine.PointIndex == f.engine.TraceLength();
    f.Tick();
    if (atEnd && f.engine.PointIndex == -4) --sweeps;
  }
  ASSERT_EQ(sweeps, 0);
}

// The centre frequency the Peak line of the crossings states, Hz.
double LineCentre(const TFRAScreen& s) {
  std::string line = CursorReadouts(s).peak;
  line = line.substr(std::min(line.size(), line.find("f0 = ")));
  EXPECT_EQ(line.substr(0, 5), "f0 = ");
  if (line.size() < 5) return 0;
  const double v = std::stod(line.substr(5));
  return line.find("KHz") < line.find("BW") ? v * 1000 : v;
}

TEST(BenchPeak, PressedDuringAutoItFollowsEachSweepUntilACursorMovesOrItIsPressedAgain) {
  for (const bool byCursor : {true, false}) {
    SCOPED_TRACE(byCursor ? "a cursor moved" : "Peak pressed again");
    TBenchFixture f;
    TFRAScreen& s = f.screen;
    f.bench.SetDevice(MakeRlcBandPass(10000, 2));
    f.PlugBoth();
    ASSERT_TRUE(f.form.AutoSweepBtn.IsDown());
    f.Press(f.form.RunBtn);
    ASSERT_NO_FATAL_FAILURE(TickSweeps(f, 1));
    f.Tick(30);  // well into the next sweep
    ASSERT_TRUE(f.form.PeakBtn.Enabled);
    f.Press(f.form.PeakBtn);
    EXPECT_TRUE(f.form.PeakBtn.IsDown());
    EXPECT_EQ(f.form.PeakBtn.FontColor, clFuchsia);
    // The line stays while the sweep goes on storing points.
    f.Tick(20);
    EXPECT_NEAR(LineCentre(s), 10000, 300);
    // The resonance moves: after the next whole sweep the cursors and the
    // line have followed it.
    f.bench.SetDevice(MakeRlcBandPass(20000, 2));
    ASSERT_NO_FATAL_FAILURE(TickSweeps(f, 2));
    f.Tick(20);
    s.ComputeLayout();
    EXPECT_TRUE(f.form.PeakBtn.IsDown());
    EXPECT_NEAR(LineCentre(s), 20000, 600);
    EXPECT_LT(s.CursorFreq(s.Cursors[0].Pos), 20000);
    EXPECT_GT(s.CursorFreq(s.Cursors[0].Pos), 10000);
    EXPECT_GT(s.CursorFreq(s.Cursors[1].Pos), 20000);
    if (byCursor) {
      const int x = s.PosToX(s.Cursors[1].Pos), y = s.PlotTop + 60;
      f.form.GraphMouseDown(true, x, y);
      f.form.GraphMouseMove(x + 25, y);
      f.form.GraphMouseUp();
    } else {
      f.Press(f.form.PeakBtn);
    }
    f.Tick();
    EXPECT_FALSE(f.form.PeakBtn.IsDown());
    EXPECT_EQ(f.form.PeakBtn.FontColor, clPurple);
    // Back to 10 kHz: the cursors stay where they are now, and the line goes.
    const double c0 = s.Cursors[0].Pos, c1 = s.Cursors[1].Pos;
    f.bench.SetDevice(MakeRlcBandPass(10000, 2));
    ASSERT_NO_FATAL_FAILURE(TickSweeps(f, 2));
    EXPECT_EQ(s.Cursors[0].Pos, c0);
    EXPECT_EQ(s.Cursors[1].Pos, c1);
    EXPECT_EQ(CursorReadouts(s).peak, "");
  }
}

TEST(BenchPeak, FollowingEndsWithTheRunAndWithTheTrace) {
  struct Case {
    const char* name;
    std::function<void(TBenchFixture&)> act;
  };
  const Case cases[] = {
      {"Run released", [](TBenchFixture& f) { f.Press(f.form.RunBtn); }},
      {"Auto released", [](TBenchFixture& f) { f.Press(f.form.AutoSweepBtn); }},
      {"a new sweep time", [](TBenchFixture& f) { f.form.SwGaugeBar.SetPosition(20); }},
      {"the cursors hidden", [](TBenchFixture& f) { f.Press(f.form.FreqCurBtn); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBenchFixture f;
    f.bench.SetDevice(MakeRlcBandPass(10000, 2));
    f.PlugBoth();
    f.Press(f.form.RunBtn);
    ASSERT_NO_FATAL_FAILURE(TickSweeps(f, 1));
    f.Press(f.form.PeakBtn);
    ASSERT_TRUE(f.form.PeakBtn.IsDown());
    c.act(f);
    f.Tick();
    EXPECT_FALSE(f.form.PeakBtn.IsDown());
    EXPECT_FALSE(f.screen.PeakMark.Follow);
  }
}

// A Single sweep of a band-pass at 10 kHz on the bench, then Peak.
void SingleSweepWithPeak(TBenchFixture& f, double q, double start, double stop, int seconds) {
  f.bench.SetDevice(MakeRlcBandPass(10000, q));
  f.PlugBoth();
  f.form.SwGaugeBar.SetPosition(seconds);
  f.screen.SetMarkerFreq(2, stop);
  f.screen.SetMarkerFreq(1, start);
  f.engine.TraceInvalid = true;
  f.Press(f.form.SingleSweepBtn);
  f.Press(f.form.RunBtn);
  for (int i = 0; i < 2200 && f.form.RunBtn.IsDown(); ++i) f.Tick();
  ASSERT_FALSE(f.form.RunBtn.IsDown());
  f.Press(f.form.PeakBtn);
}

// How far Peak's figures fall from the circuit's truth on a Single sweep of
// the bench, with the default sweep, a slow one and a narrow range, and
// whether Peak says so. Prints the table the README shows.
TEST(BenchPeak, FiguresAgainstTheTruthAndTheirVerdict) {
  // Beyond these, figures must be flagged; within half of them, not.
  constexpr double kCentreTolerance = 0.01, kWidthTolerance = 0.05;
  struct Sweep {
    const char* name;
    double start, stop;
    int seconds;
  };
  const Sweep sweeps[] = {{"10 Hz-15 MHz, 10 s", 10, 15000000, 10},
                          {"10 Hz-15 MHz, 100 s", 10, 15000000, 100},
                          {"5-20 kHz, 10 s", 5000, 20000, 10}};
  std::printf("| Q | Sweep | Points across the band | f0 | BW | Q | Peak says |\n|---|---|---|---|---|---|---|\n");
  std::string notes;
  for (const double q : {0.7, 2.0, 5.0, 10.0}) {
    for (const Sweep& w : sweeps) {
      SCOPED_TRACE(std::string(w.name) + ", Q " + std::to_string(q));
      TBenchFixture f;
      ASSERT_NO_FATAL_FAILURE(SingleSweepWithPeak(f, q, w.start, w.stop, w.seconds));
      const TChannel& live = f.screen.Channels[0];
      const TPeakResult r = FindPeak(*live.Data, SpanOf(live));
      ASSERT_TRUE(r.q);
      const double f0Err = *r.centreFreq / 10000 - 1, bwErr = *r.bandwidth / (10000 / q) - 1, qErr = *r.q / q - 1;
      const bool trusted = PeakTrusted(r);
      const TCursorReadouts shown = CursorReadouts(f.screen);
      EXPECT_EQ(shown.peak, PeakLines(r, FitResonance(*live.Data, SpanOf(live), MeterSeenOf(live))).text);
      EXPECT_EQ(shown.peakNote.empty(), trusted);
      std::printf("| %g | %s | %.1f | %+.3f %% | %+.2f %% | %+.2f %% | %s |\n", q, w.name, BandPoints(r), 100 * f0Err,
                  100 * bwErr, 100 * qErr, PeakText(r).c_str());
      if (!trusted) notes += "Q " + std::to_string(q).substr(0, 4) + ", " + w.name + ": " + shown.peakNote + "\n";
      const double worst = std::fmax(std::fabs(bwErr), std::fabs(qErr));
      if (worst > kWidthTolerance || std::fabs(f0Err) > kCentreTolerance) {
        EXPECT_FALSE(trusted);
      }
      if (worst < kWidthTolerance / 2 && std::fabs(f0Err) < kCentreTolerance / 2) {
        EXPECT_TRUE(trusted);
      }
      if (trusted) {
        // The truth lies within the uncertainty its digits stand for.
        const TPeakUncertainty u = PeakUncertainty(r);
        EXPECT_LE(std::fabs(f0Err), u.centre);
        EXPECT_LE(std::fabs(bwErr), u.bandwidth);
        EXPECT_LE(std::fabs(qErr), u.q);
      } else {
        // The bounds it shows hold: the smoothing only widens the band.
        EXPECT_GT(bwErr, 0);
        EXPECT_LT(qErr, 0);
      }
    }
  }
  std::printf("\n%s", notes.c_str());
}

// The sweep time Peak's note names is enough: a sweep that long gives figures
// Peak trusts, not the same note again.
TEST(BenchPeak, TheSweepTimeItNamesGivesTrustedFigures) {
  for (const double q : {2.0, 5.0, 10.0}) {
    SCOPED_TRACE("Q " + std::to_string(q));
    TBenchFixture first;
    ASSERT_NO_FATAL_FAILURE(SingleSweepWithPeak(first, q, 10, 15000000, 10));
    const std::string note = CursorReadouts(first.screen).peakNote;
    const size_t at = note.rfind("sweep ");
    ASSERT_NE(at, std::string::npos) << note;
    const int seconds = std::stoi(note.substr(at + 6));
    TBenchFixture again;
    ASSERT_NO_FATAL_FAILURE(SingleSweepWithPeak(again, q, 10, 15000000, seconds));
    const TChannel& live = again.screen.Channels[0];
    const TPeakResult r = FindPeak(*live.Data, SpanOf(live));
    EXPECT_TRUE(PeakTrusted(r)) << seconds << " s: " << BandPoints(r) << " points";
  }
}

}  // namespace
}  // namespace selvane::sim
