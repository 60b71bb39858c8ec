// SPDX-License-Identifier: GPL-3.0-or-later
// What a user sees of the simulated resonance: the top of a complete Demo
// sweep over the full range at the default output of 1 Vrms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/output_level.h"
#include "engine/signal_chain.h"
#include "fit/fit_text.h"
#include "fit/resonance_fit.h"
#include "graph/peak_finder.h"
#include "graph/peak_text.h"
#include "graph/trace_points.h"
#include "support/form_fixture.h"
#include "values/scales.h"

namespace selvane {
namespace {

struct TPeak {
  double db;
  double hz;
};

TPeak DemoSweepPeak(int sweepSeconds, bool probe) {
  test::TFormFixture f;
  f.form.SwGaugeBarMouseDown(true);
  f.form.SwGaugeBar.SetPosition(sweepSeconds);
  f.form.SwGaugeBarMouseUp(true);
  if (probe) f.Press(f.form.ProbeBtn);
  f.Press(f.form.RunBtn);
  f.Tick(sweepSeconds * 20 + 20);  // the points, the settle and the end hold
  f.Press(f.form.RunBtn);
  const size_t n = LengthOf(f.engine.TraceBuf);
  size_t top = 0;
  for (size_t i = 1; i < n; ++i)
    if (f.engine.TraceBuf->Get(i) > f.engine.TraceBuf->Get(top)) top = i;
  const double start = FreqToPos(QuantizeFreq(10)), stop = FreqToPos(QuantizeFreq(15e6));
  return {f.engine.TraceBuf->Get(top) / 100000.0, PosToFreq(start + (stop - start) * top / (n - 1))};
}

// The curve's top is +10 dB at 10 kHz (+30 dB with the probe, where the
// level clamps); the sweep's points fall beside that narrow top, so a trace
// shows somewhat less, the more the faster the sweep.
TEST(DemoSweep, PeakAtTheDefaultOutputLevel) {
  struct Case {
    int seconds;
    bool probe;
    double low, high;
  };
  const Case cases[] = {
      {10, false, 7.0, 10.01},  // the default sweep time: about +8.4 dB
      {10, true, 27.0, 30.0},
      {100, false, 9.5, 10.01},  // dense points come close to the top
  };
  for (const Case& c : cases) {
    const TPeak peak = DemoSweepPeak(c.seconds, c.probe);
    EXPECT_GE(peak.db, c.low) << c.seconds << " s, probe " << c.probe;
    EXPECT_LE(peak.db, c.high) << c.seconds << " s, probe " << c.probe;
    EXPECT_NEAR(peak.hz, 10000, 500) << c.seconds << " s, probe " << c.probe;
  }
}

// Peak on a Demo sweep: the Demo reads each point exactly, without the meter's
// smoothing, so with few points the band may read narrow and no bound holds;
// with enough the figures hold to the digits shown. The fit, which needs no
// band of points, reads the resonance from both.
TEST(DemoSweep, PeakGivesNoBoundAndNoSmoothingWithTooFewPoints) {
  struct Case {
    const char* start;
    const char* stop;
    const char* line;
    const char* note;
  };
  const Case cases[] = {
      {"1k", "100k", "-3 dB crossings: f0 = 10.00 KHz  BW and Q need more points",
       "Crossings not used. Too few points: 1.2 in the -3 dB band, 12 needed. Narrow the range or sweep 99 s."},
      {"9k", "11k", nullptr, ""},  // 31 points across the band
  };
  const double trueBw = kDemoCentreHz * std::sqrt(kDemoInvQSquared), trueQ = 1 / std::sqrt(kDemoInvQSquared);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    test::TFormFixture f;
    f.dialogs.inputs.push_back(c.start);
    f.form.FSetBtnClick(1);
    f.dialogs.inputs.push_back(c.stop);
    f.form.FSetBtnClick(2);
    f.Press(f.form.SingleSweepBtn);
    f.Press(f.form.RunBtn);
    for (int i = 0; i < 400 && f.form.RunBtn.IsDown(); ++i) f.Tick();
    ASSERT_FALSE(f.form.RunBtn.IsDown());
    f.form.PeakBtn.Down = true;
    f.form.PeakBtnClick();
    const TPeakMark& mark = f.screen.PeakMark;
    ASSERT_TRUE(mark.Set);
    EXPECT_EQ(mark.Note, c.note);
    const TResonanceFit fit = FitResonance(*f.screen.Channels[0].Data, SpanOf(f.screen.Channels[0]),
                                           MeterSeenOf(f.screen.Channels[0]));
    ASSERT_TRUE(fit.ok) << fit.why;
    EXPECT_EQ(mark.Fit, FitText(fit));
    // The Demo scales its dB figures by the output (1.0005 Vrms), so its
    // curve is a band-pass to within about 0.1 % of its Q.
    EXPECT_NEAR(fit.f0, kDemoCentreHz, fit.f0Error * fit.f0);
    EXPECT_NEAR(fit.q, trueQ, 0.002 * trueQ);
    if (c.line) {
      EXPECT_EQ(mark.Text, c.line);
      continue;
    }
    const TChannel& live = f.screen.Channels[0];
    const TPeakResult r = FindPeak(*live.Data, SpanOf(live));
    ASSERT_TRUE(PeakTrusted(r)) << BandPoints(r);
    EXPECT_EQ(mark.Text, "-3 dB crossings, a cross-check: " + PeakText(r));
    const TPeakUncertainty u = PeakUncertainty(r);
    EXPECT_NEAR(*r.bandwidth, trueBw, u.bandwidth * *r.bandwidth);
    EXPECT_NEAR(*r.q, trueQ, u.q * *r.q);
    EXPECT_NEAR(*r.centreFreq, kDemoCentreHz, u.centre * *r.centreFreq);
  }
}

// The Demo scales its dB figures by the output level, so away from 1 Vrms
// its curve is no band-pass: the fit says none matches instead of giving
// figures off by several of their uncertainties; at the default it fits.
TEST(DemoSweep, TheFitReadsTheDemoOnlyAtTheLevelItsCurveIsABandPass) {
  struct Case {
    double vrms;
    bool fits;
  };
  for (const Case c : {Case{1.0, true}, Case{0.5, false}, Case{0.72, false}, Case{1.8, false}}) {
    SCOPED_TRACE(c.vrms);
    test::TFormFixture f;
    f.dialogs.inputs.push_back("1k");
    f.form.FSetBtnClick(1);
    f.dialogs.inputs.push_back("100k");
    f.form.FSetBtnClick(2);
    f.form.SineGaugeBar.SetPosition(LevelToCode(c.vrms, f.engine.Intercept, f.engine.MaxSine));
    f.form.SwGaugeBar.SetPosition(100);
    f.Press(f.form.SingleSweepBtn);
    f.Press(f.form.RunBtn);
    for (int i = 0; i < 2200 && f.form.RunBtn.IsDown(); ++i) f.Tick();
    ASSERT_FALSE(f.form.RunBtn.IsDown());
    const TChannel& live = f.screen.Channels[0];
    const TResonanceFit fit = FitResonance(*live.Data, SpanOf(live), MeterSeenOf(live));
    EXPECT_EQ(fit.ok, c.fits) << fit.why << " Q " << fit.q;
    if (c.fits) {
      EXPECT_NEAR(fit.q, 1 / std::sqrt(kDemoInvQSquared), 2 * fit.qError * fit.q);
    } else {
      EXPECT_EQ(fit.why, "No resonance matches the trace.");
    }
  }
}

}  // namespace
}  // namespace selvane
