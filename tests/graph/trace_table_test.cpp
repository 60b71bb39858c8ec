// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/trace_table.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graph/trace_points.h"
#include "support/trace_span.h"
#include "values/scales.h"

namespace selvane {
namespace {

using test::Buffer;

TEST(FitOntoSweep, OurOwnRowsOfThisSweepLoadPointForPoint) {
  // 2001 points from 10 Hz: at the low end several points share one
  // generator step, so the table's frequencies repeat.
  const TTraceSpan sweep = test::SpanHz(10, 15000000, 2001);
  const size_t n = sweep.sweepPoints;
  std::vector<TTracePoint> rows;
  for (size_t j = 0; j < n; ++j) rows.push_back({PointFreq(sweep, j), (static_cast<int>(j % 7) - 3) * 1.23457});
  ASSERT_EQ(rows[1].freq, rows[0].freq);
  const TOverlayFit fit = FitOntoSweep(rows, sweep);
  ASSERT_EQ(fit.error, "");
  ASSERT_EQ(LengthOf(fit.data), n);
  EXPECT_TRUE(SameSweep(fit.span, sweep));
  EXPECT_EQ(fit.span.firstPoint, 0u);
  for (size_t j = 0; j < n; ++j) EXPECT_EQ(fit.data->Get(j), RoundInt(rows[j].db * 100000)) << j;
}

TEST(FitOntoSweep, ARunOfTheSweepsPointsLoadsOntoThoseVeryPoints) {
  // An overlay covering points 37 .. 101 of the sweep, as an export of it
  // writes them: back row for row, not one point fewer, no level moved.
  for (size_t points : {201u, 2001u}) {
    const TTraceSpan sweep = test::SpanHz(10, 15000000, points);
    const size_t first = points == 201 ? 37 : 3;  // 3: inside a run of points sharing one step
    std::vector<TTracePoint> rows;
    for (size_t j = first; j <= first + 64; ++j) rows.push_back({PointFreq(sweep, j), -20 + 0.00001 * j * j});
    const TOverlayFit fit = FitOntoSweep(rows, sweep);
    ASSERT_EQ(fit.error, "");
    ASSERT_EQ(LengthOf(fit.data), rows.size());
    EXPECT_EQ(fit.span.firstPoint, first) << points;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(PointFreq(fit.span, i), rows[i].freq) << i;
      EXPECT_EQ(fit.data->Get(i), RoundInt(rows[i].db * 100000)) << i;
    }
  }
}

TEST(FitOntoSweep, AsManyRowsAsTheSweepAtOtherFrequenciesAreResampled) {
  // Rows 1 % above the sweep's points, the level linear in log frequency:
  // the sweep's points get the level at their own frequencies.
  const TTraceSpan sweep = test::SpanHz(100, 100000, 31);
  std::vector<TTracePoint> rows;
  for (size_t j = 0; j < 31; ++j) {
    const double f = PointFreq(sweep, j) * 1.01;
    rows.push_back({f, -20 * std::log10(f / 100)});
  }
  const TOverlayFit fit = FitOntoSweep(rows, sweep);
  ASSERT_EQ(fit.error, "");
  ASSERT_EQ(LengthOf(fit.data), 30u);  // point 0 lies below the table
  EXPECT_EQ(fit.span.firstPoint, 1u);
  for (size_t i = 0; i < 30; ++i)
    EXPECT_NEAR(fit.data->Get(i) / 100000.0, -20 * std::log10(PointFreq(fit.span, i) / 100), 1e-5) << i;
}

TEST(FitOntoSweep, InterpolatesOnLogFrequencyAndCoversOnlyTheTablesRange) {
  // 0 dB at 100 Hz falling to -40 dB at 10 kHz, loaded onto 10 Hz .. 100 kHz
  // in 41 points (ten per decade): points 10 .. 30 lie inside the table.
  const std::vector<TTracePoint> table = {{QuantizeFreq(100), 0}, {1000, -20}, {QuantizeFreq(10000), -40}};
  const TOverlayFit fit = FitOntoSweep(table, test::SpanHz(10, 100000, 41));
  ASSERT_EQ(fit.error, "");
  ASSERT_EQ(LengthOf(fit.data), 21u);
  EXPECT_EQ(fit.span.firstPoint, 10u);
  for (size_t i = 0; i < 21; ++i) {
    const double f = PointFreq(fit.span, i);
    const double want = f < 1000 ? -20 * std::log10(f / table[0].freq) / std::log10(1000 / table[0].freq)
                                 : -20 - 20 * std::log10(f / 1000) / std::log10(table[2].freq / 1000);
    EXPECT_NEAR(fit.data->Get(i) / 100000.0, want, 1e-5) << i;
  }
}

TEST(FitOntoSweep, RepeatedFrequenciesBecomeTheirMean) {
  const TTraceSpan sweep = test::SpanHz(100, 1000, 2);
  const std::vector<TTracePoint> table = {{90, 0}, {90, -2}, {1100, -11}};
  const TOverlayFit fit = FitOntoSweep(table, sweep);
  ASSERT_EQ(fit.error, "");
  const double t0 = std::log(PointFreq(sweep, 0) / 90) / std::log(1100 / 90.0);
  EXPECT_EQ(fit.data->Get(0), RoundInt((-1 + (-11 + 1) * t0) * 100000));
}

TEST(FitOntoSweep, RefusesATableBesideOrOnOnePointOfTheSweep) {
  const TTraceSpan sweep = test::SpanHz(10, 10000, 201);
  const std::vector<TTracePoint> beside = {{20000, 0}, {30000, -1}};
  const TOverlayFit fit = FitOntoSweep(beside, sweep);
  EXPECT_EQ(fit.error,
            "The table's frequencies, 20.00 KHz to 30.00 KHz, cover fewer than two points of the sweep, "
            "10.06 Hz to 10.00 KHz.");
  EXPECT_FALSE(fit.data);
  // Around one point only: just below and just above point 100.
  const double f = PointFreq(sweep, 100);
  const std::vector<TTracePoint> onOne = {{f * 0.999, 0}, {f * 1.001, -1}};
  EXPECT_NE(FitOntoSweep(onOne, sweep).error.find("cover fewer than two points"), std::string::npos);
  EXPECT_FALSE(FitOntoSweep(onOne, sweep).data);
  EXPECT_NE(FitOntoSweep(beside, test::SpanHz(1000, 1000, 201)).error, "");  // no span
}

class TraceRowsTest : public ::testing::Test {
 protected:
  void Live(TChBuffer b, double start, double stop) {
    s.Channels[0].Data = std::move(b);
    test::SetSpanHz(s.Channels[0], start, stop);
  }
  void Overlay(TChBuffer b, double start, double stop) {
    s.Channels[1].Data = std::move(b);
    test::SetSpanHz(s.Channels[1], start, stop);
  }
  TFRAScreen s;
};

TEST_F(TraceRowsTest, LiveRowsWithTheOverlayAtTheirFrequencies) {
  Live(Buffer({100000, 200000, 300000}), 100, 10000);
  EXPECT_TRUE(TraceRows(s).size() == 3 && !TraceRows(s)[0].overlay);
  // The overlay covers 1 kHz .. 10 kHz only: the first row's field stays empty.
  Overlay(Buffer({-1000000, -2000000}), 1000, 10000);
  const std::vector<TTraceRow> rows = TraceRows(s);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].freq, QuantizeFreq(100));
  EXPECT_EQ(rows[1].freq, QuantizeFreq(1000));
  EXPECT_EQ(rows[2].freq, QuantizeFreq(10000));
  EXPECT_EQ(rows[1].live, 2.0);
  EXPECT_FALSE(rows[0].overlay);
  ASSERT_TRUE(rows[1].overlay && rows[2].overlay);
  EXPECT_NEAR(*rows[1].overlay, -10, 1e-9);
  EXPECT_NEAR(*rows[2].overlay, -20, 1e-9);
}

TEST_F(TraceRowsTest, AnOverlayOfTheSameSweepGivesEachRowItsOwnPoint) {
  // 2001 points: the first ones share a generator step, so by frequency alone
  // the overlay's level of row 0 would be another point's.
  const TTraceSpan sweep = test::SpanHz(10, 15000000, 2001);
  TChBuffer live = NewChBuffer(2001, 0), ovr = NewChBuffer(10, 0);
  for (size_t j = 0; j < 10; ++j) ovr->Set(j, -100000 * static_cast<int32_t>(j));
  s.Channels[0].Data = live;
  SetSpan(s.Channels[0], sweep, 2001);
  s.Channels[1].Data = ovr;
  SetSpan(s.Channels[1], {sweep.startPos, sweep.stopPos, 2001, 1}, 10);  // points 1 .. 10
  ASSERT_EQ(PointFreq(sweep, 1), PointFreq(sweep, 2));
  const std::vector<TTraceRow> rows = TraceRows(s);
  ASSERT_EQ(rows.size(), 2001u);
  EXPECT_FALSE(rows[0].overlay);
  for (size_t k = 1; k < 11; ++k) {
    EXPECT_EQ(rows[k].freq, PointFreq(sweep, k));
    EXPECT_EQ(rows[k].overlay, -1.0 * static_cast<double>(k - 1)) << k;
  }
  EXPECT_FALSE(rows[11].overlay);
}

TEST_F(TraceRowsTest, TheOverlayAloneWhenTheLiveTraceIsIncomplete) {
  EXPECT_FALSE(HasTraceRows(s));
  Live(Buffer({100000, kEmptyPoint, kEmptyPoint}), 100, 10000);
  EXPECT_FALSE(HasTraceRows(s));
  EXPECT_TRUE(TraceRows(s).empty());
  Overlay(Buffer({-100000, -200000}), 1000, 2000);
  ASSERT_TRUE(HasTraceRows(s));
  const std::vector<TTraceRow> rows = TraceRows(s);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].freq, QuantizeFreq(2000));
  EXPECT_FALSE(rows[1].live);
  EXPECT_EQ(rows[1].overlay, -2.0);
}

}  // namespace
}  // namespace selvane
