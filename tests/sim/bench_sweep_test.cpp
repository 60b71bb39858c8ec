#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/output_level.h"
#include "sim/bench_fixture.h"
#include "values/scales.h"

namespace selvane::sim {
namespace {

// Runs repeated sweeps from the run start until the second one is complete
// (the first carries the run start's settling from silence) and compares
// each of its points with the circuit's true level at the frequency the
// generator really produced for it: stored minus true level in dB.
std::vector<double> SweepErrors(TBenchFixture& f, int seconds) {
  f.form.SwGaugeBar.Position = seconds;
  f.form.SwGaugeBarChange();
  f.PlugBoth();
  EXPECT_TRUE(f.engine.SelgenPresent && f.engine.SelmetPresent);
  EXPECT_TRUE(f.form.AutoSweepBtn.IsDown());
  f.Press(f.form.RunBtn);
  const int n = f.engine.TraceLength();
  // The tuning word after every tick, and the tick at which each point was
  // stored, so a point is matched to the word sent five ticks before.
  std::vector<int32_t> words;
  std::vector<int> stored(n, -1);
  int rewinds = 0;
  bool wasRewound = false;
  for (int tick = 0; rewinds < 3 && tick < 3 * (n + 20); ++tick) {
    const int before = f.engine.PointIndex;
    f.Tick();
    words.push_back(static_cast<int32_t>(f.bench.Generator().State().tuningWord));
    if (f.engine.PointIndex > before && before >= 0 && before < n) stored[before] = tick;
    const bool rewound = f.engine.SettleCount == 3 && f.engine.PointIndex == -4;
    if (rewound && !wasRewound) ++rewinds;
    wasRewound = rewound;
  }
  EXPECT_EQ(rewinds, 3) << "two sweeps did not complete";
  const auto dut = f.bench.Device();
  const double vrms = static_cast<double>(CodeToAmplitude(f.form.SineGaugeBar.Position, 0.033f, 2.55f) / kSqrt2);
  const double clock = f.bench.Generator().TrueClockHz();
  std::vector<double> errors;
  for (int k = 0; k < n; ++k) {
    if (stored[k] < 5) return {};
    const double freq = clock * (words[stored[k] - 5] / TuningScale);
    const double truth = 20 * std::log10(vrms) + dut->GainDb(freq);
    errors.push_back(f.engine.TraceBuf->Get(k) / 100000.0 - truth);
  }
  return errors;
}

struct TSweepCase {
  const char* name;
  std::shared_ptr<const IDeviceUnderTest> dut;
  bool probe;   // the probe on the bench and ProbeBtn down
  int seconds;  // sweep time; 10 is the default
  double toleranceDb;
};

// The meter path smooths over about six ticks (the filter, the 33-entry ring
// and its FIR) while the sweep moves one point a tick, so a stored point
// mixes in its neighbours: exact for a flat response, nearly so for a
// straight slope, not at a sharp bend. Measured worst cases: flat 0.019 dB
// (half a count); RC low-pass at 100 s 0.033 dB; RLC Q 2 at 100 s 0.057 dB,
// below 25 Hz, where one tuning step is 1-2 % of the frequency and the
// points bunch unevenly; RLC Q 2 at the default 10 s 0.34 dB at the peak.
TEST(BenchSweep, StoresTheTrueLevelAtEachPointsFrequency) {
  const TSweepCase cases[] = {
      {"through", MakeThrough(), false, 10, 0.05},
      {"20 dB attenuator", MakeAttenuator20Db(), false, 10, 0.05},
      {"through, 10:1 probe", MakeThrough(), true, 10, 0.05},
      {"RC low-pass 1 kHz, 100 s", MakeRcLowPass(1000), false, 100, 0.05},
      {"RLC Q 2, 100 s", MakeRlcBandPass(10000, 2), false, 100, 0.06},
      {"RLC Q 2, default sweep", MakeRlcBandPass(10000, 2), false, 10, 0.35},
  };
  for (const TSweepCase& c : cases) {
    TBenchFixture f;
    f.bench.SetDevice(c.dut);
    f.bench.SetProbe(c.probe);
    if (c.probe) f.Press(f.form.ProbeBtn);
    const std::vector<double> e = SweepErrors(f, c.seconds);
    ASSERT_EQ(static_cast<int>(e.size()), c.seconds * 20 + 1) << c.name;
    double worst = 0;
    size_t at = 0;
    for (size_t k = 0; k < e.size(); ++k) {
      if (std::abs(e[k]) > std::abs(worst)) worst = e[k], at = k;
    }
    EXPECT_LE(std::abs(worst), c.toleranceDb) << c.name << ": point " << at;
  }
}

// The same sweep without the meter's detector lag stores every point about
// two thirds of a point late, which the slopes of the band-pass show.
TEST(BenchSweep, AMeterWithoutLagReadsBehindOnTheSlopes) {
  TBenchFixture f;
  f.bench.SetDevice(MakeRlcBandPass(10000, 2));
  f.bench.Meter().SetLagReports(0);
  const std::vector<double> e = SweepErrors(f, 10);
  ASSERT_EQ(e.size(), 201u);
  EXPECT_GT(e[30], 0.2);   // rising slope: the later, higher point mixed in
  EXPECT_LT(e[170], -0.2);  // falling slope
}

}  // namespace
}  // namespace selvane::sim
