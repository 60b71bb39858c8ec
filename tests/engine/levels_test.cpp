// SPDX-License-Identifier: GPL-3.0-or-later
#include <bit>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "engine/cal_lookup.h"
#include "engine/output_level.h"
#include "values/scales.h"

namespace selvane {
namespace {

TEST(OutputLevel, CodesAndTexts) {
  const float i = kDefaultIntercept, m = kDefaultMaxSine;
  struct ToCode {
    double v;
    int code;
  };
  for (ToCode c : {ToCode{0, 0}, {0.05, 4}, {0.5, 68}, {1.0, 140}, {1.5, 212}, {2.0, 255}, {-1, 0}, {1e9, 255}})
    EXPECT_EQ(LevelToCode(c.v, i, m), c.code) << c.v;
  struct ToText {
    int code;
    double vrms;
    const char* text;
  };
  for (ToText c : {ToText{0, 0.02333, "Output: 0.02 Vrms"},
                   {140, 1.00047, "Output: 1.00 Vrms"},
                   {255, 1.80312, "Output: 1.80 Vrms"}}) {
    EXPECT_NEAR(static_cast<double>(CodeToAmplitude(c.code, i, m) / kSqrt2), c.vrms, 5e-6);
    EXPECT_EQ(OutputLevelText(c.code, i, m), c.text);
  }
  EXPECT_EQ(LevelToCode(1.0, 0.5f, 0.5f), 0);  // equal amplitudes never divide by zero
}

class CalLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Distinct, recognisable entries: gain k + 1, offset -10 k.
    for (int k = 0; k < kCalPoints; ++k) table[k] = {float(k + 1), float(-10 * k)};
    cal.SetBasicCalDefaults();
    cal.ComputeCalPos();
    cal.StoreCalTable(table, false);
  }
  void TearDown() override { Clock.store(kDefaultClock); }
  CalTable table;
  TCalibration cal;
};

TEST_F(CalLookupTest, EdgesOfTheAxis) {
  const double* p = cal.CalPos;
  struct Case {
    const char* name;
    double pos;
    CalEntry want;
  };
  const Case cases[] = {
      {"zero", 0.0, table[0]},
      {"negative", -0.3, table[0]},
      {"not a number", std::nan(""), table[0]},
      {"the last position", p[13], table[13]},
      {"beyond", 1.5, table[13]},
  };
  for (const Case& c : cases) EXPECT_EQ(cal.CalLookup(false, false, c.pos), c.want) << c.name;
  for (double pos : {0.0, 0.5, 2.0}) EXPECT_EQ(cal.CalLookup(false, true, pos), table[kBasicEntry]);
}

TEST_F(CalLookupTest, InterpolatesAlongTheAxis) {
  const double* p = cal.CalPos;
  for (int k = 1; k < 13; ++k) {
    const CalEntry e = cal.CalLookup(false, false, p[k]);
    EXPECT_NEAR(e.Gain, table[k].Gain, 1e-5) << k;
    EXPECT_NEAR(e.Offset, table[k].Offset, 1e-4) << k;
  }
  // Between the last two entries: a straight line.
  const double mid = (p[12] + p[13]) / 2;
  EXPECT_NEAR(cal.CalLookup(false, false, mid).Gain, (table[12].Gain + table[13].Gain) / 2, 1e-5);
  // Linear entries give linear results also where three points are used.
  const double x = p[3] + 0.3 * (p[4] - p[3]);
  const CalEntry e = cal.CalLookup(false, false, x);
  EXPECT_GT(e.Gain, table[3].Gain);
  EXPECT_LT(e.Gain, table[4].Gain);
}

// Entries on a parabola over the axis: three-point interpolation follows the
// parabola exactly, where a straight line between two neighbours would miss it
// by up to 0.03; between the last two entries the rule is a straight line.
TEST_F(CalLookupTest, ThreePointsFollowATableThatIsNotLinear) {
  const double* p = cal.CalPos;
  auto gain = [](double x) { return 10 - 40 * x + 50 * x * x; };
  auto offset = [](double x) { return -100 + 30 * x - 60 * x * x; };
  CalTable curved;
  for (int k = 0; k < kCalPoints; ++k) curved[k] = {float(gain(p[k])), float(offset(p[k]))};
  cal.StoreCalTable(curved, false);
  std::vector<double> positions = {p[0] / 2};  // below the first entry: extrapolated from entries 0, 1, 2
  for (int k = 0; k < 12; ++k)
    for (double t : {0.1, 0.5, 0.9}) positions.push_back(p[k] + t * (p[k + 1] - p[k]));
  for (double x : positions) {
    const CalEntry e = cal.CalLookup(false, false, x);
    EXPECT_NEAR(e.Gain, gain(x), 2e-5) << x;
    EXPECT_NEAR(e.Offset, offset(x), 1e-4) << x;
  }
  for (double t : {0.1, 0.5, 0.9}) {
    const double x = p[12] + t * (p[13] - p[12]);
    const CalEntry e = cal.CalLookup(false, false, x);
    EXPECT_NEAR(e.Gain, (1 - t) * curved[12].Gain + t * curved[13].Gain, 2e-5) << t;
    EXPECT_NEAR(e.Offset, (1 - t) * curved[12].Offset + t * curved[13].Offset, 1e-4) << t;
  }
}

// Which entries a position uses: a table with one entry set and all others
// zero gives a non-zero result only between the calibration positions whose
// interpolation takes that entry, c .. c + 2 with P[c] < position < P[c + 1]
// (entries 12 and 13 alone in the last interval).
TEST_F(CalLookupTest, EachIntervalUsesTheEntriesFromItsLowerEnd) {
  const double* p = cal.CalPos;
  for (int set = 0; set < kCalPoints; ++set) {
    CalTable spike{};
    spike[set] = {1.0f, 1.0f};
    cal.StoreCalTable(spike, false);
    for (int c = 0; c < 13; ++c) {
      const int last = c == 12 ? 13 : c + 2;
      const CalEntry e = cal.CalLookup(false, false, (p[c] + p[c + 1]) / 2);
      const bool used = set >= c && set <= last;
      EXPECT_EQ(e.Gain != 0, used) << "entry " << set << " between positions " << c << " and " << c + 1;
      EXPECT_EQ(e.Offset != 0, used) << "entry " << set << " between positions " << c << " and " << c + 1;
    }
  }
}

// The probe selects CalX10, also for the basic conversion alone.
TEST_F(CalLookupTest, TheProbeReadsItsOwnTable) {
  const double* p = cal.CalPos;
  CalTable probe;
  for (int k = 0; k < kCalPoints; ++k) probe[k] = {float(0.5 * k + 3), float(7 * k - 50)};
  cal.StoreCalTable(probe, true);
  for (bool down : {false, true}) {
    const CalTable& want = down ? probe : table;
    for (double pos : {0.0, 0.4, 2.0}) EXPECT_EQ(cal.CalLookup(down, true, pos), want[kBasicEntry]) << down << pos;
    EXPECT_EQ(cal.CalLookup(down, false, 0.0), want[0]) << down;
    EXPECT_EQ(cal.CalLookup(down, false, 1.5), want[13]) << down;
    for (int k = 1; k < 13; ++k) {
      const CalEntry e = cal.CalLookup(down, false, p[k]);
      EXPECT_NEAR(e.Gain, want[k].Gain, 1e-4) << down << " entry " << k;
      EXPECT_NEAR(e.Offset, want[k].Offset, 1e-3) << down << " entry " << k;
    }
  }
}

TEST_F(CalLookupTest, BuiltInBasicConversion) {
  TCalibration fresh;
  fresh.SetBasicCalDefaults();
  const CalEntry x1 = fresh.Entry(false, kBasicEntry), x10 = fresh.Entry(true, kBasicEntry);
  EXPECT_EQ(std::bit_cast<uint32_t>(x1.Gain), 0x3d2d2182u);
  EXPECT_EQ(std::bit_cast<uint32_t>(x1.Offset), 0xc2d74481u);
  EXPECT_EQ(std::bit_cast<uint32_t>(x10.Offset), 0xc2af4481u);
  EXPECT_NEAR(x1.Gain * 0 + x1.Offset, -107.6338, 1e-4);
  EXPECT_NEAR(x10.Gain * 0 + x10.Offset, -87.6338, 1e-4);
  EXPECT_NEAR(x1.Gain * 4095.0 + x1.Offset, 65.4548, 1e-4);
  EXPECT_EQ(fresh.Entry(false, 0), (CalEntry{0, 0}));
}

TEST_F(CalLookupTest, StoreWithTheProbeDownChangesCalX10Only) {
  CalTable probe;
  for (int k = 0; k < kCalPoints; ++k) probe[k] = {float(100 + k), float(k)};
  cal.StoreCalTable(probe, true);
  EXPECT_EQ(cal.Table(true), probe);
  EXPECT_EQ(cal.Table(false), table);
}

TEST_F(CalLookupTest, SlowClockWithSharedPositionsNeverDividesByZero) {
  Clock.store(10000000);  // 7.5 MHz and 15 MHz both hit the largest tuning word
  TCalibration slow;
  slow.ComputeCalPos();
  slow.StoreCalTable(table, false);
  ASSERT_EQ(slow.CalPos[12], slow.CalPos[13]);
  for (double pos = 0.80; pos < 1.0; pos += 0.001) {
    const CalEntry e = slow.CalLookup(false, false, pos);
    ASSERT_TRUE(std::isfinite(e.Gain) && std::isfinite(e.Offset)) << pos;
  }
}

}  // namespace
}  // namespace selvane
