// SPDX-License-Identifier: GPL-3.0-or-later
// The forward model against the virtual bench: a device's exact response at
// the frequency of each step, through the model, is the trace the engine
// stores; and the model's weights are its sample-by-sample run.
#include "fit/sweep_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/output_level.h"
#include "graph/trace_points.h"
#include "sim/bench_fixture.h"
#include "values/scales.h"

namespace selvane::sim {
namespace {

// Repeated sweeps from Run until `sweeps` have completed; the trace then
// holds the last of them.
void RunSweeps(TBenchFixture& f, int seconds, int sweeps) {
  ASSERT_TRUE(f.form.AutoSweepBtn.IsDown());
  f.RunWithSweepTime(seconds);
  ASSERT_TRUE(f.engine.Selgen.Present() && f.engine.Selmet.Present());
  for (int tick = 0; sweeps > 0 && tick < 4000 * sweeps; ++tick) {
    const bool atEnd = f.engine.PointIndex == f.engine.TraceLength();
    f.Tick();
    if (atEnd && f.engine.PointIndex == -4) --sweeps;
  }
  ASSERT_EQ(sweeps, 0);
}

// The level at the meter's input at each step: the output level and the
// device's response at the step's generator frequency.
std::vector<double> StepLevels(TBenchFixture& f) {
  const TTraceSpan span = SpanOf(f.screen.Channels[0]);
  const double vrms = static_cast<double>(CodeToAmplitude(f.form.SineGaugeBar.Position, 0.033f, 2.55f) / kSqrt2);
  const auto dut = f.bench.Device();
  std::vector<double> levels(span.sweepPoints);
  for (size_t k = 0; k < levels.size(); ++k) levels[k] = 20 * std::log10(vrms) + dut->GainDb(PointFreq(span, k));
  return levels;
}

double WorstDifference(TBenchFixture& f, const std::vector<double>& model) {
  double worst = 0;
  for (size_t k = 0; k < model.size(); ++k)
    worst = std::max(worst, std::fabs(f.engine.TraceBuf->Get(k) / 100000.0 - model[k]));
  return worst;
}

TEST(SweepModel, ReproducesTheStoredTraceOnTheBench) {
  struct Case {
    const char* name;
    std::shared_ptr<const IDeviceUnderTest> dut;
    int seconds;
  };
  const Case cases[] = {
      {"RLC 10 kHz, Q 2, 10 s", MakeRlcBandPass(10000, 2), 10},
      {"RLC 10 kHz, Q 5, 10 s", MakeRlcBandPass(10000, 5), 10},
      {"RLC 10 kHz, Q 10, 10 s", MakeRlcBandPass(10000, 10), 10},
      {"RLC 1 MHz, Q 5, 3 s", MakeRlcBandPass(1e6, 5), 3},
      {"RLC 1 kHz, Q 0.7, 30 s", MakeRlcBandPass(1000, 0.7), 30},
      {"Demo resonance, 10 s", MakeDemoResonance(), 10},
      {"RC low-pass, 10 s", MakeRcLowPass(), 10},
      {"through, 1 s", MakeThrough(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBenchFixture f;
    f.bench.SetDevice(c.dut);
    ASSERT_NO_FATAL_FAILURE(RunSweeps(f, c.seconds, 2));
    const std::vector<double> model = SimulateSweep(StepLevels(f), {}, true);
    const double worst = WorstDifference(f, model);
    std::printf("%s: worst %.4f dB\n", c.name, worst);
    EXPECT_LE(worst, 0.01);
  }
}

// The agreement is the timing's: a meter whose samples lag by a report
// less or more, or a store a tick off, misses the trace at the peak.
TEST(SweepModel, AnotherTimingMissesTheStoredTrace) {
  TBenchFixture f;
  f.bench.SetDevice(MakeRlcBandPass(10000, 5));
  ASSERT_NO_FATAL_FAILURE(RunSweeps(f, 10, 2));
  const std::vector<double> levels = StepLevels(f);
  for (const TMeterTiming t : {TMeterTiming{54, 0}, TMeterTiming{54, 54}, TMeterTiming{54, 18}}) {
    SCOPED_TRACE(t.lagging);
    EXPECT_GT(WorstDifference(f, SimulateSweep(levels, t, true)), 0.05);
  }
  std::vector<double> early(levels.begin() + 1, levels.end());
  early.push_back(levels.back());
  EXPECT_GT(WorstDifference(f, SimulateSweep(early, {}, true)), 0.05);
}

TEST(SweepModel, WeightsAreTheChainsOwnRun) {
  struct Case {
    size_t points;
    TMeterTiming timing;
  };
  for (const Case c : {Case{201, {}}, Case{41, {}}, Case{2001, {}}, Case{201, {48, 16}}, Case{101, {22, 0}}}) {
    SCOPED_TRACE(::testing::Message() << c.points << " points, " << c.timing.fresh << "/" << c.timing.lagging);
    std::vector<double> levels(c.points);
    for (size_t k = 0; k < c.points; ++k) levels[k] = -40 + 30 * std::sin(0.37 * static_cast<double>(k)) + 0.01 * k;
    const std::vector<double> run = SimulateSweep(levels, c.timing, false);
    const TSweepKernel kernel(c.points, c.timing);
    double sum = 0;
    for (const double w : kernel.Weights(c.points / 2)) sum += w;
    // Each weight is the run's to 1e-8: the oldest, smaller ones are left out.
    EXPECT_NEAR(sum + kernel.HistoryWeight(c.points / 2), 1, 1e-7);
    size_t compared = 0;
    for (size_t k = 0; k < c.points; ++k) {
      if (std::fabs(kernel.HistoryWeight(k)) > 1e-12) continue;  // the sweep before differs from a steady stop
      ++compared;
      ASSERT_NEAR(kernel.Apply(k, levels.data(), levels.back()), run[k], 1e-5) << "point " << k;
    }
    EXPECT_GT(compared, c.points / 2);
  }
}

// The noise the chain leaves on a point, by the weights against the run:
// a steady level with independent noise of one count per sample.
TEST(SweepModel, NoiseCovarianceIsTheSumsOverlap) {
  const TSweepKernel kernel(201);
  const size_t k = 100;
  const double var = kernel.NoiseCovariance(k, k);
  // The smoothing averages over some 200 samples' worth.
  EXPECT_GT(var, 1.0 / 600);
  EXPECT_LT(var, 1.0 / 50);
  EXPECT_EQ(kernel.NoiseCovariance(k, k + 1), kernel.NoiseCovariance(k + 1, k));
  EXPECT_GT(kernel.NoiseCovariance(k, k + 1), 0.5 * var);
  EXPECT_LT(std::fabs(kernel.NoiseCovariance(k, k + kernel.NoiseReach())), 1e-6 * var);
  EXPECT_EQ(kernel.NoiseCovariance(k, k + kernel.NoiseReach() + 1), 0);
}

}  // namespace
}  // namespace selvane::sim
