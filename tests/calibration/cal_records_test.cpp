// SPDX-License-Identifier: GPL-3.0-or-later
#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "calibration/cal_records.h"
#include "calibration/least_squares.h"

namespace selvane {
namespace {

// Checks three pure parts of the calibration code without a meter: the numbering that maps records
// to table entries and back, the byte layout of the record reports, and the line fit through
// measured points. Each test passes fixed inputs and compares with literal results. The fit tests
// also cover inputs for which no line may be returned.
TEST(CalRecords, LayoutOfTheTwentyEightRecords) {
  struct Case {
    int k;
    bool probe;
    int entry;
  };
  // Mostly the ends of runs: 2 and 8 are direct entries 0 and 6, 9 and 14 are entries 8 and 13,
  // and 15, 21, 22 and 27 repeat this for the probe. Entry 7 of each table is taken out of its run
  // and comes first, as records 0 and 1.
  const Case cases[] = {{0, false, 7},   {1, true, 7},  {2, false, 0}, {8, false, 6}, {9, false, 8},
                        {14, false, 13}, {15, true, 0}, {21, true, 6}, {22, true, 8}, {27, true, 13}};
  for (const Case& c : cases) {
    EXPECT_EQ(RecordPlace(c.k).probe, c.probe) << c.k;
    EXPECT_EQ(RecordPlace(c.k).entry, c.entry) << c.k;
  }
  // Every entry of both tables has exactly one record.
  bool seen[kCalRecords] = {};
  for (bool probe : {false, true})
    for (int e = 0; e < kCalPoints; ++e) {
      const int k = RecordOf(probe, e);
      // Stops the test here, because k indexes seen next.
      ASSERT_TRUE(k >= 0 && k < kCalRecords);
      EXPECT_FALSE(seen[k]) << k;
      seen[k] = true;
      EXPECT_EQ(RecordPlace(k).probe, probe);
      EXPECT_EQ(RecordPlace(k).entry, e);
    }
}

TEST(CalRecords, WriteAndReadReports) {
  uint8_t slot[kRecordSize] = {};
  EncodeWriteRecord(slot, 27, {1.0f, -2.0f});
  // Floats go out low byte first: 1.0f is 0x3F800000 and fills bytes 2 to 5, -2.0f is 0xC0000000
  // and fills bytes 6 to 9.
  const uint8_t want[kRecordSize] = {0, 0xBB, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0};
  for (size_t i = 0; i < kRecordSize; ++i) EXPECT_EQ(slot[i], want[i]) << i;

  // A read report holds the gain one byte earlier than a write report, in bytes 1 to 4; the offset
  // follows in 5 to 8 and the status in 9.
  const uint8_t read[kRecordSize] = {0, 0x82, 0x21, 0x2d, 0x3d, 0x81, 0x44, 0xd7, 0xc2, 3};
  const TReadRecord r = DecodeReadRecord(read);
  // Comparing bit patterns demands every byte in its place, with no rounding tolerance.
  EXPECT_EQ(std::bit_cast<uint32_t>(r.entry.Gain), 0x3d2d2182u);
  EXPECT_EQ(std::bit_cast<uint32_t>(r.entry.Offset), 0xc2d74481u);
  EXPECT_EQ(r.status, 3);
}

TEST(LeastSquares, FitsTheLine) {
  // Exact points on y = 0.0423 x - 107.6 give that line back; with one point
  // off the line the fit is the textbook one.
  TAmpPointsArray pts;
  for (int i = 0; i < kCalLevels; ++i) pts[i] = {100.0 + 900 * i, 0.0423 * (100.0 + 900 * i) - 107.6};
  std::optional<TLineFit> fit = LeastSquares(pts);
  ASSERT_TRUE(fit);
  EXPECT_NEAR(fit->slope, 0.0423, 1e-12);
  EXPECT_NEAR(fit->intercept, -107.6, 1e-9);

  pts = {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 5}}};
  fit = LeastSquares(pts);
  ASSERT_TRUE(fit);
  EXPECT_NEAR(fit->slope, 1.2, 1e-12);  // (5*43 - 10*11) / (5*30 - 100)
  // The mean point lies on the line: (11 - 1.2*10) / 5 = -0.2.
  EXPECT_NEAR(fit->intercept, -0.2, 1e-12);
}

TEST(LeastSquares, NoLineThroughEqualValues) {
  const double awkward = 2571.8123456789;
  // Five of these do not sum to five times their square in floating point:
  // the sums leave a residue that would make a line out of nothing.
  const double x = 366.31082797486027, y = -50.451507454366194;
  struct Case {
    const char* name;
    TAmpPointsArray pts;
    // Whether a fit is expected. Equal y values must give none either, although a line of slope 0
    // would pass through them.
    bool line;
  };
  const Case cases[] = {
      {"five equal counts that do not cancel", {{{x, -40}, {x, -30}, {x, -20}, {x, -10}, {x, 0}}}, false},
      {"five equal levels that do not cancel", {{{100, y}, {900, y}, {1700, y}, {2500, y}, {3300, y}}}, false},
      {"all x equal", {{{awkward, -40}, {awkward, -30}, {awkward, -20}, {awkward, -10}, {awkward, 0}}}, false},
      {"all y equal", {{{100, -6.02}, {200, -6.02}, {300, -6.02}, {400, -6.02}, {500, -6.02}}}, false},
      {"both equal", {{{4095, 0}, {4095, 0}, {4095, 0}, {4095, 0}, {4095, 0}}}, false},
      {"one x a count apart",
       {{{awkward, -40}, {awkward + 1, -30}, {awkward, -20}, {awkward, -10}, {awkward, 0}}},
       true},
  };
  for (const Case& c : cases) {
    const std::optional<TLineFit> fit = LeastSquares(c.pts);
    EXPECT_EQ(fit.has_value(), c.line) << c.name;
    if (fit) {
      // A fit that is returned must be usable even when four of the five x values coincide.
      EXPECT_TRUE(std::isfinite(fit->slope) && std::isfinite(fit->intercept)) << c.name;
    }
  }
}

}  // namespace
}  // namespace selvane
