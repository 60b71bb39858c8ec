// SPDX-License-Identifier: GPL-3.0-or-later
// The resonance fit on the window thread after a sweep: a 2001-point trace
// (the 100 s sweep) through the meter path's model, with the band the fit
// takes as wide as a low Q makes it, and the default 201-point sweep.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "fit/resonance_fit.h"
#include "fit/sweep_model.h"
#include "values/scales.h"

namespace {

using namespace selvane;

// A band-pass of `q`, or with q 0 a tent no band-pass matches (5 dB a
// decade on both sides, so every point lies within the fit's depth and the
// fit runs to its bound).
std::vector<double> NoisyTrace(const TTraceSpan& span, double f0, double q) {
  std::vector<double> steps(span.sweepPoints);
  for (size_t k = 0; k < steps.size(); ++k) {
    const double f = PointFreq(span, k), d = q * (f / f0 - f0 / f);
    steps[k] = q > 0 ? -10 * std::log10(1 + d * d) : -5 * std::fabs(std::log10(f / f0));
  }
  std::vector<double> y = SimulateSweep(steps, {}, false);
  std::mt19937 rng(3);
  std::normal_distribution<double> noise(0, 0.005);  // 1.5 counts per sample, after the smoothing
  for (double& v : y) v += noise(rng);
  return y;
}

void BM_FitResonance(benchmark::State& state) {
  const size_t points = static_cast<size_t>(state.range(0));
  const double q = static_cast<double>(state.range(1)) / 10;
  const TTraceSpan span{FreqToPos(10), FreqToPos(15e6), points, 0, true};
  const std::vector<double> y = NoisyTrace(span, 10000, q);
  // Arg 2: 1 for a meter that says its timing, 0 for one that does not (the
  // fit runs again at the other lags).
  const TMeterSeen seen{54, state.range(2) ? 2.0 / 3.0 : -1};
  TResonanceFit fit;
  for (auto _ : state) {
    fit = FitResonance(y, span, seen);
    benchmark::DoNotOptimize(fit.q);
  }
  state.counters["points_fitted"] = static_cast<double>(fit.points);
  state.counters["passes"] = fit.evaluations;
}
// Points in the trace, Q x 10, timing said: Q 0.3 takes some 1000 of 2001 points.
BENCHMARK(BM_FitResonance)
    ->Args({2001, 0, 0})
    ->Args({2001, 3, 1})
    ->Args({2001, 3, 0})
    ->Args({2001, 7, 0})
    ->Args({2001, 100, 0})
    ->Args({201, 50, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
