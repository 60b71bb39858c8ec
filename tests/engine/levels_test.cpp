#include <bit>
#include <cmath>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "engine/cal_lookup.h"
#include "engine/output_level.h"
#include "values/scales.h"

namespace selvane {
namespace {

TEST(OutputLevel, CodesAndTexts) {
  const float i = kDefaultIntercept, m = kDefaultMaxSine;
  struct ToCode { double v; int code; };
  for (ToCode c : {ToCode{0, 0}, {0.05, 4}, {0.5, 68}, {1.0, 140}, {1.5, 212}, {2.0, 255}, {-1, 0}, {1e9, 255}})
    EXPECT_EQ(LevelToCode(c.v, i, m), c.code) << c.v;
  struct ToText { int code; double vrms; const char* text; };
  for (ToText c : {ToText{0, 0.02333, "Output: 0.02 Vrms"}, {140, 1.00047, "Output: 1.00 Vrms"},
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
  struct Case { const char* name; double pos; CalEntry want; };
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
