// SPDX-License-Identifier: GPL-3.0-or-later
// The bench's "Demo resonance" is the Demo's curve: the same peak, slopes and
// Q, as the device and as a sweep of it shows it.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "engine/output_level.h"
#include "graph/trace_points.h"
#include "sim/bench_fixture.h"
#include "support/demo_level.h"
#include "values/scales.h"

namespace selvane::sim {
namespace {

// The Demo's level (at the default output, 1 Vrms) and the level the bench
// meter sees through the device at that output, at the same frequencies.
TEST(BenchDemo, TheDeviceIsTheDemosCurve) {
  const auto dut = MakeDemoResonance();
  const double vrms = static_cast<double>(CodeToAmplitude(140, 0.033f, 2.55f) / kSqrt2);
  for (double f : {10.0, 100.0, 1000.0, 5000.0, 9500.0, 9900.0, 10000.0, 10100.0, 10500.0, 20000.0, 1e5, 1e6, 15e6}) {
    const double bench = 20 * std::log10(vrms) + dut->GainDb(f);
    // The Demo scales its dB figures by the output in Vrms (0.05 % more
    // than 1 here), a device its volts: 0.04 dB apart at the very most.
    EXPECT_NEAR(bench, test::DemoLevelAt(FreqToPos(f)), 0.04) << f << " Hz";
  }
}

struct TSweepShape {
  double topDb, topHz, firstDb, lastDb;
};

TSweepShape SingleSweep(TBenchFixture& f, int seconds) {
  f.form.SwGaugeBar.SetPosition(seconds);
  f.Press(f.form.SingleSweepBtn);
  f.Press(f.form.RunBtn);
  for (int i = 0; i < 30 * seconds + 100 && f.form.RunBtn.IsDown(); ++i) f.Tick();
  EXPECT_FALSE(f.form.RunBtn.IsDown());
  const TChArray& t = *f.engine.TraceBuf;
  const size_t n = LengthOf(f.engine.TraceBuf);
  size_t top = 0;
  for (size_t k = 1; k < n; ++k)
    if (t.Get(k) > t.Get(top)) top = k;
  const double pos = f.screen.Markers[1].Pos + (f.screen.Markers[2].Pos - f.screen.Markers[1].Pos) *
                                                   static_cast<double>(top) / static_cast<double>(n - 1);
  return {t.Get(top) / 1e5, PosToFreq(pos), t.Get(0) / 1e5, t.Get(n - 1) / 1e5};
}

// The slopes and ends agree in every sweep. The top is narrower than the
// meter's smoothing over about six points, which the Demo (each point read
// exactly) does not have: a 10 s sweep on the bench reads it near +0.5 dB
// where the Demo shows +8.4 dB; a 100 s sweep brings the two within 1 dB.
TEST(BenchDemo, ASweepOfItReadsAsTheDemosSweep) {
  for (int seconds : {10, 100}) {
    SCOPED_TRACE(seconds);
    TBenchFixture demo;  // no instruments: the Demo
    const TSweepShape d = SingleSweep(demo, seconds);
    TBenchFixture bench;
    bench.bench.SetDevice(MakeDemoResonance());
    bench.PlugBoth();
    ASSERT_TRUE(bench.engine.Selgen.Present() && bench.engine.Selmet.Present());
    const TSweepShape b = SingleSweep(bench, seconds);
    std::printf("%3d s sweep: Demo top %.2f dB at %.0f Hz, %.2f dB at 10 Hz, %.2f dB at 15 MHz\n", seconds, d.topDb,
                d.topHz, d.firstDb, d.lastDb);
    std::printf("%3d s sweep: bench top %.2f dB at %.0f Hz, %.2f dB at 10 Hz, %.2f dB at 15 MHz\n", seconds, b.topDb,
                b.topHz, b.firstDb, b.lastDb);
    EXPECT_NEAR(b.firstDb, d.firstDb, 0.4);
    EXPECT_NEAR(b.lastDb, d.lastDb, 0.4);
    EXPECT_NEAR(std::log10(b.topHz / d.topHz), 0, 0.01);
    if (seconds == 100) {
      EXPECT_NEAR(b.topDb, d.topDb, 1.0);
    }
  }
}

// A trace says whether it was measured through the meter, whose smoothing
// Peak's bounds rest on, or by the Demo, from the first point of its sweep;
// an overlay taken from it says the same.
TEST(BenchDemo, ATraceSaysWhetherItWasMeasuredThroughTheMeter) {
  TBenchFixture f;  // the Demo first
  f.bench.SetDevice(MakeDemoResonance());
  SingleSweep(f, 10);
  const TChannel &live = f.screen.Channels[0], &overlay = f.screen.Channels[1];
  EXPECT_FALSE(SpanOf(live).throughMeter);
  f.Press(f.form.OvrSetBtn);
  EXPECT_FALSE(SpanOf(overlay).throughMeter);
  EXPECT_TRUE(f.engine.TraceFitsSweep());

  f.PlugBoth();
  ASSERT_TRUE(f.engine.Selgen.Present() && f.engine.Selmet.Present());
  EXPECT_FALSE(f.engine.TraceFitsSweep());
  ASSERT_TRUE(f.form.SingleSweepBtn.IsDown());
  f.Press(f.form.RunBtn);
  f.Tick();
  EXPECT_TRUE(SpanOf(live).throughMeter);
  EXPECT_FALSE(IsCompleteTrace(*live.Data));  // emptied, not overwritten point by point
  for (int i = 0; i < 400 && f.form.RunBtn.IsDown(); ++i) f.Tick();
  ASSERT_FALSE(f.form.RunBtn.IsDown());
  EXPECT_TRUE(SpanOf(live).throughMeter);
  EXPECT_FALSE(SpanOf(overlay).throughMeter);  // the Demo's overlay stays what it was
  f.Press(f.form.OvrSetBtn);
  EXPECT_TRUE(SpanOf(overlay).throughMeter);
}

}  // namespace
}  // namespace selvane::sim
