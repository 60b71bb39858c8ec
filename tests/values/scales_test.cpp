// SPDX-License-Identifier: GPL-3.0-or-later
#include "values/scales.h"

#include <cfenv>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace selvane {
namespace {

// Checks conversions between numbers, axis positions and generator frequencies. Rounding and
// truncation to 32-bit integers are tested alone, and the axis tests turn a position into a
// frequency and back. The quantizing tests snap a frequency to a whole multiple of clock / 2^28.
// That step depends on the shared Clock, so each of them holds a ClockGuard, which sets the clock
// and restores the old value at the end of the scope.
struct ClockGuard {
  explicit ClockGuard(int32_t hz) : saved(ClockHz()) { Clock.store(hz); }
  ~ClockGuard() { Clock.store(saved); }
  int32_t saved;
};

TEST(RoundInt, TiesToEvenInEveryRoundingMode) {
  struct Case {
    double x;
    int32_t want;
  };
  const Case cases[] = {{0.5, 0},
                        {1.5, 2},
                        {2.5, 2},
                        {3.5, 4},
                        {-0.5, 0},
                        {-2.5, -2},
                        {-1.5, -2},
                        {2.4999, 2},
                        {2.5001, 3},
                        {-2.6, -3},
                        {0.0, 0},
                        {2147483647.0, 2147483647},
                        {-2147483648.0, std::numeric_limits<int32_t>::min()}};
  // Ties must come out the same in every mode, so RoundInt may not depend on the mode the thread
  // happens to be in.
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (const Case& c : cases) EXPECT_EQ(RoundInt(c.x), c.want) << c.x << " mode " << mode;
  }
  // The mode outlives the test body; left changed, it would alter the arithmetic of later tests.
  std::fesetround(FE_TONEAREST);
}

TEST(RoundInt, OutOfRangeAndNanGiveIntegerIndefinite) {
  const int32_t indefinite = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(RoundInt(std::nan("")), indefinite);
  EXPECT_EQ(RoundInt(3e9), indefinite);
  EXPECT_EQ(RoundInt(-3e9), indefinite);
  // A tie between 2147483647 and 2147483648: the even neighbour is the upper one, which int32_t
  // cannot hold.
  EXPECT_EQ(RoundInt(2147483647.5), indefinite);
}

TEST(TruncInt, DropsTheFractionTowardZero) {
  struct Case {
    double x;
    int32_t want;
  };
  for (Case c :
       {Case{2.9, 2}, {-2.9, -2}, {3.0, 3}, {0.99, 0}, {-0.99, 0}, {2.5, 2}, {-3.0, -3}, {1073741823.9, 1073741823}})
    EXPECT_EQ(TruncInt(c.x), c.want) << c.x;
}

TEST(Axis, EndsAndMiddle) {
  EXPECT_EQ(PosToFreq(0), 10.0);
  EXPECT_NEAR(PosToFreq(1), 15000000.0, 1e-6);
  // The axis is logarithmic, so its middle is the geometric mean: sqrt(10 * 15000000) =
  // 12247.4487.
  EXPECT_NEAR(PosToFreq(0.5), 12247.4487, 1e-4);
  EXPECT_EQ(FreqToPos(10), 0.0);
  EXPECT_NEAR(FreqToPos(1000), 0.3238, 1e-4);
  // Positions outside 0 to 1 must survive the round trip too, so neither direction may clamp.
  for (double p : {-0.3, 0.0, 0.123, 0.5, 0.999, 1.0, 1.2}) EXPECT_NEAR(FreqToPos(PosToFreq(p)), p, 1e-15);
}

TEST(QuantizeFreq, TableAt50MHz) {
  ClockGuard clock(50000000);
  struct Case {
    double f;
    double want;
    double pos;
  };
  const Case cases[] = {
      {0, 0.1862645149, -0.2801},           {10, 10.0582838058, 0.000408654},
      {100, 100.0240445137, 0.161932},      {1000, 1000.0541806221, 0.323833},
      {2000000, 1999999.9552965, 0.858315}, {15000000, 15000000.0372529, 1.0000000002},
  };
  // For 10 Hz, 10 / 0.186265 = 53.69 rounds to word 54, and 54 steps give 10.0583 Hz.
  for (const Case& c : cases) {
    double q = QuantizeFreq(c.f);
    EXPECT_NEAR(q, c.want, 1e-7) << c.f;
    // The table gives the positions to four to six significant digits.
    EXPECT_NEAR(FreqToPos(q), c.pos, 5e-5 * std::fabs(c.pos) + 5e-10) << c.f;
  }
  EXPECT_GT(FreqToPos(QuantizeFreq(15000000)), 1.0);
}

TEST(QuantizeFreq, OneStepAtTheBottomAndTheLargestWordAtHalfTheClock) {
  ClockGuard clock(50000000);
  const double step = 50000000.0 / 268435456.0;
  // Word 0 would mean 0 Hz, so anything that rounds below one step, negatives included, is raised
  // to word 1.
  EXPECT_EQ(QuantizeFreq(0), step);
  EXPECT_EQ(QuantizeFreq(0.05), step);
  EXPECT_EQ(QuantizeFreq(-5), step);
  EXPECT_NEAR(QuantizeFreq(25000000), 24999999.81, 0.01);
  EXPECT_EQ(QuantizeFreq(1e12), QuantizeFreq(25000000));
  // Just below half the clock the rounding may reach 0x8000000, a word the
  // generator has not: the largest word it has, as a marker's.
  EXPECT_EQ(QuantizeFreq(24999999.95), QuantizeFreq(25000000));
  EXPECT_EQ(QuantizeFreq(24999999.95), 50000000.0 * (MarkerTuningWord(24999999.95) / 268435456.0));
}

TEST(QuantizeFreq, FollowsTheClockSetting) {
  ClockGuard clock(20000000);
  EXPECT_EQ(QuantizeFreq(0), 20000000.0 / 268435456.0);
  // The nearest word is at most half a step away, about 0.037 Hz at this clock.
  EXPECT_NEAR(QuantizeFreq(1000), 1000.0, 20000000.0 / 268435456.0 / 2);
}

}  // namespace
}  // namespace selvane
