#include "graph/trace_table.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graph/trace_points.h"
#include "values/scales.h"

namespace selvane {
namespace {

TChBuffer Buffer(std::initializer_list<int32_t> v) {
  TChBuffer b = NewChBuffer(v.size(), 0);
  size_t i = 0;
  for (int32_t x : v) b->Set(i++, x);
  return b;
}

TEST(FitOntoSweep, OurOwnRowsOfThisSweepLoadPointForPoint) {
  // 2001 points from 10 Hz: at the low end several points share one
  // generator step, so the table's frequencies repeat.
  const double start = QuantizeFreq(10), stop = QuantizeFreq(15000000);
  const size_t n = 2001;
  std::vector<TTracePoint> rows;
  for (size_t j = 0; j < n; ++j)
    rows.push_back({QuantizeFreq(PointFreq(start, stop, j, n)), (static_cast<int>(j % 7) - 3) * 1.23457});
  ASSERT_EQ(rows[1].freq, rows[0].freq);
  const TOverlayFit fit = FitOntoSweep(rows, start, stop, n);
  ASSERT_EQ(fit.error, "");
  ASSERT_EQ(LengthOf(fit.data), n);
  EXPECT_EQ(fit.startFreq, start);
  EXPECT_EQ(fit.stopFreq, stop);
  for (size_t j = 0; j < n; ++j) EXPECT_EQ(fit.data->Get(j), RoundInt(rows[j].db * 100000)) << j;
}

TEST(FitOntoSweep, InterpolatesOnLogFrequencyAndCoversOnlyTheTablesRange) {
  // 0 dB at 100 Hz falling to -40 dB at 10 kHz, loaded onto 10 Hz .. 100 kHz
  // in 41 points (ten per decade): points 10 .. 30 lie inside the table.
  const std::vector<TTracePoint> table = {{100, 0}, {1000, -20}, {10000, -40}};
  const TOverlayFit fit = FitOntoSweep(table, 10, 100000, 41);
  ASSERT_EQ(fit.error, "");
  ASSERT_EQ(LengthOf(fit.data), 21u);
  EXPECT_NEAR(fit.startFreq, 100, 1e-9);
  EXPECT_NEAR(fit.stopFreq, 10000, 1e-9);
  for (size_t i = 0; i < 21; ++i) EXPECT_EQ(fit.data->Get(i), -200000 * static_cast<int32_t>(i)) << i;
}

TEST(FitOntoSweep, RepeatedFrequenciesBecomeTheirMean) {
  const std::vector<TTracePoint> table = {{100, 0}, {100, -2}, {1000, -11}};
  const TOverlayFit fit = FitOntoSweep(table, 100, 1000, 2);
  ASSERT_EQ(fit.error, "");
  EXPECT_EQ(fit.data->Get(0), -100000);
  EXPECT_EQ(fit.data->Get(1), -1100000);
}

TEST(FitOntoSweep, RefusesATableBesideTheSweep) {
  const std::vector<TTracePoint> table = {{20000, 0}, {30000, -1}};
  const TOverlayFit fit = FitOntoSweep(table, 10, 10000, 201);
  EXPECT_EQ(fit.error, "The table's frequencies, 20.00 KHz to 30.00 KHz, cover fewer than two points of the sweep, "
                       "10.00 Hz to 10.00 KHz.");
  EXPECT_FALSE(fit.data);
  EXPECT_NE(FitOntoSweep(table, 1000, 1000, 201).error, "");  // no span
}

class TraceRowsTest : public ::testing::Test {
 protected:
  void Live(TChBuffer b, double start, double stop) {
    s.Channels[0].Data = std::move(b);
    s.Channels[0].StartFreq = start;
    s.Channels[0].StopFreq = stop;
  }
  void Overlay(TChBuffer b, double start, double stop) {
    s.Channels[1].Data = std::move(b);
    s.Channels[1].StartFreq = start;
    s.Channels[1].StopFreq = stop;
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
