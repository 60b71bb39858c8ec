// What a user sees of the simulated resonance: the top of a complete Demo
// sweep over the full range at the default output of 1 Vrms.
#include <gtest/gtest.h>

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
  struct Case { int seconds; bool probe; double low, high; };
  const Case cases[] = {
      {10, false, 7.0, 10.01},   // the default sweep time: about +8.4 dB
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

}  // namespace
}  // namespace selvane
