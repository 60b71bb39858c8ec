// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/resonance_fit.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fit/sweep_model.h"
#include "values/scales.h"

namespace selvane {
namespace {

// Feeds FitResonance traces made from known formulas and checks that it returns the parameters
// that went in, or refuses with the exact message. Trace samples a response at the span's point
// frequencies and, for a meter sweep, passes the levels through SimulateSweep, whose default
// timing has to match the one kSaid hands to the fit. The last test draws a successful fit back as
// a curve and compares it with the formula.
TTraceSpan Span(double startHz, double stopHz, size_t points, bool throughMeter) {
  return {FreqToPos(startHz), FreqToPos(stopHz), points, 0, throughMeter};
}

// The timing SimulateSweep's default models, as a virtual meter says it.
const TMeterSeen kSaid{54, 2.0 / 3.0};

double BandPassDb(double f, double f0, double q, double top) {
  // d is 0 at f0 and plus or minus 1 at the half-power points, which lie f0 / q apart and 3.01 dB
  // below the top. For 10 kHz and Q 5 they are about 9050 and 11050 Hz.
  const double d = q * (f / f0 - f0 / f);
  return top - 10 * std::log10(1 + d * d);
}

// The trace a sweep stores for `levelDb` at each point's frequency: through
// the meter path's model, or read as it is (the Demo).
template <typename F>
std::vector<double> Trace(const TTraceSpan& span, F levelDb) {
  std::vector<double> steps(span.sweepPoints);
  for (size_t k = 0; k < steps.size(); ++k) steps[k] = levelDb(PointFreq(span, k));
  return span.throughMeter ? SimulateSweep(steps, {}, false) : steps;
}

TEST(ResonanceFit, RecoversTheResonanceFromTheTraceItsSweepStores) {
  struct Case {
    double f0, q, start, stop;
    size_t points;
    bool meter;
  };
  // Narrow bands need close points: Q 31.6 at 10 kHz is 316 Hz wide and gets 2001 points, Q 50 at
  // 500 Hz is 10 Hz wide and gets a range of only 200 Hz.
  const Case cases[] = {
      {10000, 5, 10, 15e6, 201, true}, {10000, 10, 10, 15e6, 201, true},     {1000, 0.7, 10, 15e6, 201, true},
      {2e6, 2, 10, 15e6, 2001, true},  {10000, 31.6, 10, 15e6, 2001, false}, {12345, 3, 5000, 20000, 41, true},
      {500, 50, 400, 600, 201, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.f0 << " Hz, Q " << c.q << ", " << c.points << " points");
    const TTraceSpan span = Span(c.start, c.stop, c.points, c.meter);
    const TResonanceFit fit = FitResonance(Trace(span, [&](double f) { return BandPassDb(f, c.f0, c.q, -3.5); }), span,
                                           kSaid);
    ASSERT_TRUE(fit.ok) << fit.why;
    EXPECT_NEAR(fit.f0 / c.f0, 1, 1e-6);
    EXPECT_NEAR(fit.q / c.q, 1, 1e-5);
    EXPECT_NEAR(fit.bandwidth, c.f0 / c.q, 1e-5 * c.f0 / c.q);
    EXPECT_NEAR(fit.topDb, -3.5, 1e-5);
    EXPECT_EQ(fit.throughMeter, c.meter);
    // Noise-free points: what remains is the generator's step and the
    // meter's least noise, far below a percent.
    EXPECT_GT(fit.f0Error, 0);
    EXPECT_LT(fit.f0Error, 1e-3);
    EXPECT_GT(fit.qError, 0);
    EXPECT_LT(fit.qError, 1e-2);
    EXPECT_GE(fit.points, kFitMinPoints);
  }
}

TEST(ResonanceFit, BadTracesGetAPlainMessageAndNoFigures) {
  // The seed fixes the generator's sequence, but the standard leaves normal_distribution's method
  // open, so the noise values may differ between standard libraries.
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 1.0);
  const TTraceSpan full = Span(10, 15e6, 201, true), demo = Span(10, 15e6, 201, false);
  // The inner lambda copies f0 and q because it outlives the call that made it.
  auto band = [](double f0, double q) { return [=](double f) { return BandPassDb(f, f0, q, 0); }; };
  struct Case {
    const char* name;
    std::vector<double> trace;
    TTraceSpan span;
    const char* why;
  };
  std::vector<double> noisy = Trace(full, band(10000, 2));
  // Added after the meter's model, so its smoothing does not reduce this 1 dB noise.
  for (double& v : noisy) v += noise(rng);
  std::vector<double> withNan = Trace(full, band(10000, 2));
  // Comparisons with NaN are false, so a limit tested only as misfit > limit would let this trace
  // pass.
  withNan[150] = NAN;
  // The slope within 3 dB has its top at the start but falls only 1.8 dB, and the 3 dB message has
  // to win over the one about the sweep's end. Two cases pass a span that contradicts the trace:
  // 101 points for 201 levels, and a range running from 15 MHz down to 10 Hz.
  const Case cases[] = {
      {"flat", Trace(full, [](double) { return -6.0; }), full,
       "No resonance to fit: the trace never falls 3 dB below its top."},
      {"flat within 3 dB", Trace(full, [](double f) { return -2 * std::log10(f) / 7; }), full,
       "No resonance to fit: the trace never falls 3 dB below its top."},
      {"a low-pass: the top at the start", Trace(full, [](double f) { return -10 * std::log10(1 + f * f / 1e6); }),
       full, "No resonance to fit: the top lies at an end of the sweep."},
      {"a peak at the sweep's end", Trace(Span(10, 12000, 201, true), band(14000, 5)), Span(10, 12000, 201, true),
       "No resonance to fit: the top lies at an end of the sweep."},
      {"two peaks",
       Trace(full, [](double f) { return std::max(BandPassDb(f, 3000, 5, 0), BandPassDb(f, 30000, 5, -2)); }), full,
       "Two peaks: one resonance does not fit this trace."},
      {"noisy", noisy, full, "Too noisy for a fit."},
      {"too few points", Trace(Span(10, 15e6, 5, true), band(3000, 1)), Span(10, 15e6, 5, true),
       "Too few points around the peak for a fit. Narrow the range or sweep longer."},
      {"too few near the top", Trace(demo, band(10000, 31.6)), Span(10, 15e6, 101, false),
       "Too few points around the peak for a fit. Narrow the range or sweep longer."},
      {"a point that is no number", withNan, full, "No resonance matches the trace."},
      // Noise-free traces of other shapes: misfit, not noise.
      {"a peaking low-pass",
       Trace(full,
             [](double f) {
               // With a Q of 3 the peak stands 9.5 dB above the low-frequency level, so both -3 dB
               // points exist; but below the peak the level flattens out, where a band-pass keeps
               // falling.
               const double x = f / 10000;
               return -10 * std::log10((1 - x * x) * (1 - x * x) + x * x / 9);
             }),
       full, "No resonance matches the trace."},
      {"a fourth-order band-pass", Trace(full, [](double f) { return 2 * BandPassDb(f, 10000, 2, 0); }), full,
       "No resonance matches the trace."},
      {"a band-pass with feedthrough",
       Trace(full,
             [](double f) {
               // d is the same detuning as in BandPassDb. The added 0.1 keeps re above 0.1, so the
               // skirts level off at -20 dB.
               const double x = f / 10000, d = 5 * (x - 1 / x);
               // H = 1 / (1 + jd) + 0.1
               const double re = 1 / (1 + d * d) + 0.1, im = -d / (1 + d * d);
               return 10 * std::log10(re * re + im * im);
             }),
       full, "No resonance matches the trace."},
      {"a top clipped 1 dB down",
       Trace(Span(5000, 20000, 201, true), [](double f) { return std::min(BandPassDb(f, 10000, 5, 0), -1.0); }),
       Span(5000, 20000, 201, true), "No resonance matches the trace."},
      {"an upper crossing beyond the stop", Trace(Span(9500, 10500, 201, true), band(10000, 10)),
       Span(9500, 10500, 201, true), "No resonance to fit: a -3 dB point lies outside the sweep."},
      {"a 21-point sweep", Trace(Span(10, 15e6, 21, true), band(10000, 5)), Span(10, 15e6, 21, true),
       "Too few points around the peak for a fit. Narrow the range or sweep longer."},
      {"a range that falls", Trace(full, band(10000, 2)), Span(15e6, 10, 201, true),
       "Too few points around the peak for a fit. Narrow the range or sweep longer."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TResonanceFit fit = FitResonance(c.trace, c.span, kSaid);
    EXPECT_FALSE(fit.ok);
    EXPECT_EQ(fit.why, c.why);
    // A refusal leaves nothing of an attempted fit behind: the figures are 0 and no curve is
    // drawn.
    EXPECT_EQ(fit.f0, 0);
    EXPECT_EQ(fit.q, 0);
    EXPECT_TRUE(FittedCurve(fit, 100, 1e5, 50).empty());
  }
}

TEST(ResonanceFit, CurveIsTheFittedResponseAtAsManyPointsAsAsked) {
  const TTraceSpan span = Span(10, 15e6, 201, true);
  const TResonanceFit fit = FitResonance(Trace(span, [](double f) { return BandPassDb(f, 10000, 5, 1); }), span, kSaid);
  ASSERT_TRUE(fit.ok);
  for (const size_t count : {size_t{2}, size_t{300}}) {
    const std::vector<TCurvePoint> c = FittedCurve(fit, 10, 15e6, count);
    ASSERT_EQ(c.size(), count);
    EXPECT_DOUBLE_EQ(c.front().freq, 10);
    EXPECT_NEAR(c.back().freq, 15e6, 1e-6);
    // At 15 MHz d is about 7500 and the level about -76.5 dB; a relative q error of 1e-5 moves it
    // by 0.00009 dB, almost the whole tolerance.
    for (const TCurvePoint& p : c) EXPECT_NEAR(p.level, BandPassDb(p.freq, 10000, 5, 1), 1e-4);
  }
  EXPECT_NEAR(FittedLevelDb(fit, 10000), 1, 1e-6);
}

}  // namespace
}  // namespace selvane
