// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/peak_finder.h"
#include "graph/peak_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "graph/trace_points.h"
#include "support/trace_span.h"
#include "values/scales.h"

namespace selvane {
namespace {

// A trace of `n` points from `start` to `stop` Hz of a response in dB,
// stored as the sweep stores levels.
TChArray Trace(const std::function<double(double)>& db, double start, double stop, size_t n) {
  TChArray t(n, 0);
  const TTraceSpan span = test::SpanHz(start, stop, n);
  for (size_t j = 0; j < n; ++j) t.Set(j, RoundInt(db(PointFreq(span, j)) * 100000));
  return t;
}

// Series RLC band-pass with its output across R: |H| = 1 / sqrt(1 + Q^2 (f/f0 - f0/f)^2).
double RlcDb(double f, double f0, double q) {
  const double x = f / f0 - f0 / f;
  return -10 * std::log10(1 + q * q * x * x);
}

// Its exact -3 dB points: f0 (sqrt(1 + 1 / (4 Q^2)) -+ 1 / (2 Q)).
double RlcEdge(double f0, double q, int side) { return f0 * (std::sqrt(1 + 1 / (4 * q * q)) + side / (2 * q)); }

// Distance between two frequencies in point spacings of the trace.
double Spacings(double a, double b, double start, double stop, size_t n) {
  return std::fabs(std::log(a / b)) / (std::log(stop / start) / static_cast<double>(n - 1));
}

TEST(FindPeak, RlcBandPassEdgesWithinATenthOfAPointSpacing) {
  struct Case {
    double f0, q, start, stop;
    size_t n;
    double gainDb;
  };
  const Case cases[] = {
      {10000, 2, 100, 1000000, 201, 0},      // a broad resonance, 10 s sweep
      {10000, 10, 1000, 100000, 201, -6},    // narrower, attenuated
      {1234, 0.8, 10, 15000000, 2001, 12},   // wider than its own centre, full range, 100 s sweep
      {500000, 40, 400000, 625000, 201, 0},  // sharp, on a narrow sweep
      {10000, 5, 5000, 20000, 41, 3},        // 2 s sweep: 41 points, six in the band
  };
  for (const Case& c : cases) {
    const TChArray t = Trace([&](double f) { return c.gainDb + RlcDb(f, c.f0, c.q); }, c.start, c.stop, c.n);
    const TPeakResult r = FindPeak(t, test::SpanHz(c.start, c.stop, c.n));
    ASSERT_TRUE(r.found && r.lowFreq && r.highFreq) << c.f0 << " Q " << c.q;
    const double lo = RlcEdge(c.f0, c.q, -1), hi = RlcEdge(c.f0, c.q, +1);
    EXPECT_LT(Spacings(*r.lowFreq, lo, c.start, c.stop, c.n), 0.1) << c.q << ": " << *r.lowFreq << " vs " << lo;
    EXPECT_LT(Spacings(*r.highFreq, hi, c.start, c.stop, c.n), 0.1) << c.q << ": " << *r.highFreq << " vs " << hi;
    EXPECT_NEAR(*r.centreFreq / c.f0, 1, 0.01) << c.q;
    EXPECT_NEAR(*r.q / c.q, 1, 0.02) << c.q;
    EXPECT_NEAR(*r.bandwidth, hi - lo, 0.02 * (hi - lo)) << c.q;
    EXPECT_NEAR(r.maxLevel / 100000.0, c.gainDb, 0.5) << c.q;
  }
}

TEST(FindPeak, OneSidedAndFlatShapesSayWhatIsMissing) {
  const double start = 10, stop = 100000;
  const size_t n = 201;
  auto lowPass = [](double f) { return -10 * std::log10(1 + (f / 1000) * (f / 1000)); };
  auto highPass = [](double f) { return -10 * std::log10(1 + (1000 / f) * (1000 / f)); };
  struct Case {
    const char* name;
    std::function<double(double)> db;
    bool low, high;
    const char* text;  // the readout line, less the crossing's own frequency
  };
  const Case cases[] = {
      {"low-pass", lowPass, false, true, "Upper -3 dB point |, none below the sweep"},
      {"high-pass", highPass, true, false, "Lower -3 dB point |, none above the sweep"},
      {"flat", [](double) { return -20.0; }, false, false, "No -3 dB point in the sweep"},
      {"a ripple under 3 dB", [](double f) { return 1.45 * std::sin(std::log(f)); }, false, false,
       "No -3 dB point in the sweep"},
  };
  for (const Case& c : cases) {
    const TChArray t = Trace(c.db, start, stop, n);
    const TPeakResult r = FindPeak(t, test::SpanHz(start, stop, n));
    ASSERT_TRUE(r.found) << c.name;
    EXPECT_EQ(r.lowFreq.has_value(), c.low) << c.name;
    EXPECT_EQ(r.highFreq.has_value(), c.high) << c.name;
    EXPECT_FALSE(r.centreFreq || r.bandwidth || r.q) << c.name;
    if (r.lowFreq) {
      EXPECT_LT(Spacings(*r.lowFreq, 1000, start, stop, n), 0.1) << c.name;
    }
    if (r.highFreq) {
      EXPECT_LT(Spacings(*r.highFreq, 1000, start, stop, n), 0.1) << c.name;
    }
    const std::string text = PeakText(r), want = c.text;
    const size_t bar = want.find('|');
    if (bar == std::string::npos) {
      EXPECT_EQ(text, want) << c.name;
    } else {
      EXPECT_EQ(text.substr(0, bar), want.substr(0, bar)) << c.name;
      EXPECT_TRUE(text.ends_with(want.substr(bar + 1))) << text;
    }
  }
}

TEST(FindPeak, ACrossingOnAPointAndTheFirstOfEqualMaxima) {
  TChArray t(7, 0);
  const int32_t v[] = {-900000, -301030, 0, 0, -100000, -400000, -500000};
  for (size_t i = 0; i < 7; ++i) t.Set(i, v[i]);
  const TPeakResult r = FindPeak(t, test::SpanHz(100, 700, 7));
  EXPECT_EQ(r.maxIndex, 2u);
  EXPECT_DOUBLE_EQ(*r.lowIndex, 1.0);                     // exactly at -3.0103 dB
  EXPECT_DOUBLE_EQ(*r.highIndex, 4 + 201030 / 300000.0);  // between -1 and -4 dB
}

TEST(FindPeak, NeedsACompleteTrace) {
  TChArray t(5, -100000);
  t.Set(3, kEmptyPoint);
  EXPECT_FALSE(FindPeak(t, test::SpanHz(100, 1000, 5)).found);
  EXPECT_EQ(PeakText(FindPeak(t, test::SpanHz(100, 1000, 5))), "");
  EXPECT_FALSE(FindPeak(TChArray(1, 0), test::SpanHz(100, 1000, 1)).found);
  EXPECT_FALSE(FindPeak(TChArray(5, 0), test::SpanHz(1000, 100, 5)).found);  // swept downward
  EXPECT_FALSE(FindPeak(TChArray(5, 0), test::SpanHz(1000, 1000, 5)).found);
}

// Bounds only for a trace measured through the meter, whose smoothing only
// widens the band; a Demo trace's straight lines between few points may cut
// it narrow instead (Q 31.6 over 1 kHz .. 100 kHz once read "BW < 290 Hz
// Q > 35" where the band is 316 Hz).
TEST(PeakText, DigitsAsFarAsTheTraceKnowsAndANoteWhereTheBandIsTooNarrow) {
  struct Case {
    double q, start, stop;
    size_t n;
    bool meter;
    const char* line;
    const char* note;
  };
  const Case cases[] = {
      {2, 5000, 20000, 201, true, "f0 = 10.00 KHz  BW = 5.00 KHz  Q = 2.00", ""},
      {0.7, 10, 15000000, 2001, true, "f0 = 10.00 KHz  BW = 14.3 KHz  Q = 0.70", ""},
      {2, 10, 15000000, 201, true, "f0 = 10.0 KHz  BW < 5.1 KHz  Q > 1.9",
       "Too few points: 7.0 in the -3 dB band, 12 needed. Narrow the range or sweep 19 s."},
      {5, 10, 15000000, 201, true, "f0 = 10.0 KHz  BW < 2.1 KHz  Q > 4.9",
       "Sharper than the meter's smoothing: 2.8 points in the -3 dB band, 12 needed. Narrow the range or sweep 85 s."},
      // Even 100 s would not do.
      {50, 10, 15000000, 2001, true, "f0 = 10.00 KHz  BW < 230 Hz  Q > 44",
       "Sharper than the meter's smoothing: 3.1 points in the -3 dB band, 12 needed. Narrow the range."},
      // Not through the meter: no bound, no smoothing, and a sweep time for
      // the points alone.
      {31.6, 1000, 100000, 201, false, "f0 = 10.00 KHz  BW and Q need more points",
       "Too few points: 1.2 in the -3 dB band, 12 needed. Narrow the range or sweep 99 s."},
      {2, 10, 15000000, 201, false, "f0 = 10.0 KHz  BW and Q need more points",
       "Too few points: 7.0 in the -3 dB band, 12 needed. Narrow the range or sweep 18 s."},
      {2, 5000, 20000, 201, false, "f0 = 10.00 KHz  BW = 5.00 KHz  Q = 2.00", ""},
  };
  for (const Case& c : cases) {
    const TChArray t = Trace([&](double f) { return RlcDb(f, 10000, c.q); }, c.start, c.stop, c.n);
    TTraceSpan span = test::SpanHz(c.start, c.stop, c.n);
    span.throughMeter = c.meter;
    const TPeakResult r = FindPeak(t, span);
    EXPECT_EQ(PeakText(r), c.line) << c.q << ", meter " << c.meter;
    EXPECT_EQ(PeakNote(r), c.note) << c.q << ", meter " << c.meter;
    EXPECT_EQ(PeakTrusted(r), std::string(c.note).empty()) << c.q;
  }
}

TEST(PeakText, LastDigitAtTheUncertaintysLeadingDigit) {
  struct Case {
    double x, u;
    const char* text;
  };
  const Case cases[] = {
      {5.03, 0.2, "5.0"},  {0.7034, 0.008, "0.703"},     {10012, 74, "10010"},
      {9.96, 0.2, "10.0"}, {123.456789, 1e-9, "123.46"},  // five digits at most
      {42, 300, "40"},                                    // one at least
  };
  for (const Case& c : cases) EXPECT_EQ(DigitsText(c.x, c.u), c.text) << c.x;
  EXPECT_EQ(FreqDigitsText(10012, 74), "10.01 KHz");
  EXPECT_EQ(FreqDigitsText(1234567, 30000), "1.23 MHz");
  EXPECT_EQ(FreqDigitsText(440.12, 3), "440 Hz");
}

}  // namespace
}  // namespace selvane
