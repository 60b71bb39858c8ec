// SPDX-License-Identifier: GPL-3.0-or-later
// The resonance fit on Single sweeps of the virtual bench through series RLC
// band-passes with a noisy meter, against the circuit's exact f0 and Q, beside
// Peak's crossings. Prints the table the README shows.
#include <algorithm>
#include <cmath>
#include <cstdio>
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

void SingleSweep(TBenchFixture& f, double f0, double q, int seconds, double noise) {
  f.bench.SetDevice(MakeRlcBandPass(f0, q));
  TMeterErrors e;
  e.noiseCounts = noise;
  f.bench.Meter().SetErrors(e);
  f.PlugBoth();
  f.form.SwGaugeBar.SetPosition(seconds);
  f.engine.TraceInvalid = true;
  f.Press(f.form.SingleSweepBtn);
  f.Press(f.form.RunBtn);
  for (int i = 0; i < 2200 && f.form.RunBtn.IsDown(); ++i) f.Tick();
  ASSERT_FALSE(f.form.RunBtn.IsDown());
}

std::string Percent(double x) {
  char b[32];
  std::snprintf(b, sizeof b, "%+.3f %%", 100 * x);
  return b;
}

// The targets: from the default 10 s sweep f0 within 0.1 % and Q within 2 %,
// from a 100 s sweep Q within 0.5 %; and the truth within the uncertainty
// the fit states.
TEST(BenchFit, FiguresAgainstTheTruthBesideTheCrossings) {
  struct Sweep {
    int seconds;
    double f0Target, qTarget;
  };
  std::printf("| f0 | Q | Sweep | Crossings f0 | Crossings Q | Fit f0 | Fit Q | Fit uncertainty f0, Q |\n");
  std::printf("| --- | --- | --- | --- | --- | --- | --- | --- |\n");
  for (const double f0 : {1000.0, 10000.0, 1e6}) {
    for (const double q : {0.7, 2.0, 5.0, 10.0}) {
      for (const Sweep w : {Sweep{10, 0.001, 0.02}, Sweep{100, 0.001, 0.005}}) {
        SCOPED_TRACE(::testing::Message() << f0 << " Hz, Q " << q << ", " << w.seconds << " s");
        TBenchFixture f;
        ASSERT_NO_FATAL_FAILURE(SingleSweep(f, f0, q, w.seconds, 1.5));
        const TChannel& live = f.screen.Channels[0];
        const TPeakResult p = FindPeak(*live.Data, SpanOf(live));
        const TResonanceFit fit = FitResonance(*live.Data, SpanOf(live), MeterSeenOf(live));
        ASSERT_TRUE(fit.ok) << fit.why;
        const double f0Err = fit.f0 / f0 - 1, qErr = fit.q / q - 1;
        const std::string centre = f0 >= 1e6 ? "1 MHz" : f0 >= 1e4 ? "10 kHz" : "1 kHz";
        std::printf("| %s | %g | 10 Hz-15 MHz, %d s | %s | %s | %s | %s | %.2g %%, %.2g %% |\n", centre.c_str(), q,
                    w.seconds, p.centreFreq ? Percent(*p.centreFreq / f0 - 1).c_str() : "none",
                    p.q ? Percent(*p.q / q - 1).c_str() : "none", Percent(f0Err).c_str(), Percent(qErr).c_str(),
                    100 * fit.f0Error, 100 * fit.qError);
        EXPECT_LE(std::fabs(f0Err), w.f0Target);
        EXPECT_LE(std::fabs(qErr), w.qTarget);
        // The uncertainty stated is two standard deviations: the truth lies
        // within three.
        EXPECT_LE(std::fabs(f0Err), 1.5 * fit.f0Error);
        EXPECT_LE(std::fabs(qErr), 1.5 * fit.qError);
      }
    }
  }
}

// The fit takes the meter's timing as the sweep saw it: the reports' size
// from the engine, their lag where the meter says it; where it says nothing
// the uncertainties span every lag it may have, and Peak says so.
TEST(BenchFit, TheFitTakesTheMeterTimingTheSweepSaw) {
  struct Case {
    int fresh;
    double lag;
    bool said;
  };
  for (const Case c : {Case{48, 2.0 / 3.0, true}, Case{40, 2.0 / 3.0, true}, Case{54, 0, true}, Case{54, 1, true},
                       Case{54, 0, false}, Case{54, 1.0 / 3.0, false}, Case{40, 1, false}}) {
    SCOPED_TRACE(::testing::Message() << c.fresh << " fresh, lag " << c.lag << (c.said ? ", said" : ", not said"));
    TBenchFixture f;
    f.bench.Meter().SetFreshSamples(c.fresh);
    f.bench.Meter().SetLagReports(c.lag);
    f.bench.Meter().SetSaysTiming(c.said);
    ASSERT_NO_FATAL_FAILURE(SingleSweep(f, 10000, 5, 10, 1.5));
    const TChannel& live = f.screen.Channels[0];
    EXPECT_EQ(MeterSeenOf(live).fresh, c.fresh);
    const TResonanceFit fit = FitResonance(*live.Data, SpanOf(live), MeterSeenOf(live));
    ASSERT_TRUE(fit.ok) << fit.why;
    EXPECT_EQ(fit.timingAssumed, !c.said);
    if (c.said) {
      EXPECT_NEAR(fit.f0 / 10000, 1, 0.001);
      EXPECT_NEAR(fit.q / 5, 1, 0.02);
    }
    EXPECT_LE(std::fabs(fit.f0 / 10000 - 1), 1.5 * fit.f0Error);
    EXPECT_LE(std::fabs(fit.q / 5 - 1), 1.5 * fit.qError);
    f.Press(f.form.PeakBtn);
    EXPECT_EQ(f.screen.PeakMark.Note.rfind(kTimingAssumedText, 0) == 0, !c.said) << f.screen.PeakMark.Note;
  }
}

// Reports whose size changes during the sweep fit no one model: no figures,
// and the note says why.
TEST(BenchFit, ReportsThatChangeSizeInTheSweepGetNoFit) {
  TBenchFixture f;
  f.bench.SetDevice(MakeRlcBandPass(10000, 5));
  f.PlugBoth();
  f.engine.TraceInvalid = true;
  f.Press(f.form.SingleSweepBtn);
  f.Press(f.form.RunBtn);
  for (int i = 0; i < 100; ++i) f.Tick();
  f.bench.Meter().SetFreshSamples(48);
  for (int i = 0; i < 2200 && f.form.RunBtn.IsDown(); ++i) f.Tick();
  ASSERT_FALSE(f.form.RunBtn.IsDown());
  const TChannel& live = f.screen.Channels[0];
  EXPECT_EQ(MeterSeenOf(live).fresh, kFreshVaried);
  const TResonanceFit fit = FitResonance(*live.Data, SpanOf(live), MeterSeenOf(live));
  EXPECT_FALSE(fit.ok);
  EXPECT_EQ(fit.why, "No fit: the meter's reports changed in size during the sweep.");
}

// What a user sees: Peak on the default sweep of a Q 5 band-pass at 10 kHz
// reads Q 5 from the fit (its crossings read 3.7), says that the crossings
// are not used, and Fit curve draws the fitted response across the view.
TEST(BenchFit, PeakReadsTheTrueQFromTheDefaultSweep) {
  TBenchFixture f;
  ASSERT_NO_FATAL_FAILURE(SingleSweep(f, 10000, 5, 10, 1.5));
  f.Press(f.form.PeakBtn);
  const TPeakMark& mark = f.screen.PeakMark;
  ASSERT_EQ(mark.Fit.rfind("Fit: f0 = ", 0), 0u) << mark.Fit;
  const size_t q = mark.Fit.find("Q = ");
  ASSERT_NE(q, std::string::npos);
  EXPECT_NEAR(std::stod(mark.Fit.substr(q + 4)), 5, 0.1) << mark.Fit;
  EXPECT_EQ(mark.Text.rfind("-3 dB crossings: f0 = ", 0), 0u) << mark.Text;
  EXPECT_EQ(mark.Note.rfind("Crossings not used. ", 0), 0u) << mark.Note;
  EXPECT_EQ(CursorReadouts(f.screen).peakFit, mark.Fit);
  // The curve: the true response, whose top lies above the smoothed trace's.
  ASSERT_GE(mark.FitCurve.size(), 100u);
  double top = -1e9;
  for (const TCurvePoint& p : mark.FitCurve) top = std::max(top, p.level);
  EXPECT_NEAR(top, 20 * std::log10(1.00047), 0.05);
  const TPeakResult crossings = FindPeak(*f.screen.Channels[0].Data, SpanOf(f.screen.Channels[0]));
  EXPECT_GT(top, crossings.maxLevel / 100000.0 + 1);  // the trace's top reads 1.5 dB low
  EXPECT_FALSE(f.screen.ShowFitCurve);
  f.Press(f.form.FitCurveBtn);
  EXPECT_TRUE(f.screen.ShowFitCurve);
  EXPECT_EQ(f.form.FitCurveBtn.FontColor, clFuchsia);
  f.Press(f.form.FitCurveBtn);
  EXPECT_FALSE(f.screen.ShowFitCurve);
}

}  // namespace
}  // namespace selvane::sim
