// SPDX-License-Identifier: GPL-3.0-or-later
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "link/generator_words.h"
#include "link/meter_report.h"

namespace selvane {
namespace {

using ::testing::ElementsAre;

// Collects what UnpackReport hands to its callback, in order, so the tests see the values and also
// how many samples counted as fresh.
std::vector<uint16_t> Unpack(const uint8_t (&r)[kMeterReportSize]) {
  std::vector<uint16_t> s;
  UnpackReport(r, [&](uint16_t x) { s.push_back(x); });
  return s;
}

TEST(MeterReport, FirstSlotDecidesWhatIsFresh) {
  uint8_t r[kMeterReportSize] = {};
  EXPECT_EQ(Unpack(r).size(), 54u);
  // Byte 1 is the first fresh slot of 54. Slots 50 to 53 are the last two groups of three bytes,
  // starting at 2 + 25 * 3 = 77.
  r[1] = 50;
  const uint8_t tail[] = {0x34, 0xA5, 0x7F, 0xFF, 0x0F, 0x00};
  for (int i = 0; i < 6; ++i) r[77 + i] = tail[i];
  // The middle byte's high nibble tops the first sample and its low nibble the second: 34 A5 7F
  // gives 0xA34 = 2612 and 0x57F = 1407.
  EXPECT_THAT(Unpack(r), ElementsAre(2612, 1407, 255, 3840));
  r[1] = 52;
  EXPECT_EQ(Unpack(r).size(), 2u);
  r[1] = 1;
  // An odd slot starts at the next whole group, so 1 drops slots 0 and 1, and 53 leaves nothing.
  EXPECT_EQ(Unpack(r).size(), 52u);
  for (uint8_t s : {53, 54, 255}) {
    r[1] = s;
    EXPECT_TRUE(Unpack(r).empty()) << int(s);
  }
}

TEST(MeterReport, PackingRoundTripsAndFullScale) {
  uint8_t r[kMeterReportSize] = {};
  // Both values must stay within 12 bits; the largest first one is 26 * 150 = 3900.
  for (int g = 0; g < 27; ++g)
    PackSamples(r + 2 + 3 * g, static_cast<uint16_t>(g * 150), static_cast<uint16_t>(4095 - g));
  const std::vector<uint16_t> s = Unpack(r);
  for (int g = 0; g < 27; ++g) {
    EXPECT_EQ(s[2 * g], g * 150);
    EXPECT_EQ(s[2 * g + 1], 4095 - g);
  }
  const uint8_t group[3] = {0xFF, 0xFF, 0xFF};
  uint8_t r2[kMeterReportSize] = {};
  r2[1] = 52;
  std::copy(group, group + 3, r2 + 80);
  EXPECT_THAT(Unpack(r2), ElementsAre(4095, 4095));
}

TEST(GeneratorWords, Reports) {
  using R = std::array<uint8_t, 4>;
  // After a zero byte the word goes out top, low, middle. Coarse drops the low 8 bits without
  // rounding: 5369 = 0x14F9 gives 0x400014.
  EXPECT_EQ(GeneratorReport(CmdFreqCoarse(5369)), (R{0, 0x40, 0x14, 0x00}));
  // Fine adds a signed offset to 0xC00000, so -7 borrows from the top byte: 0xBFFFF9.
  EXPECT_EQ(GeneratorReport(CmdFreqFine(5369 - 5376)), (R{0, 0xBF, 0xF9, 0xFF}));
  EXPECT_EQ(CmdFreqFine(0xF9), 0xC000F9u);
  EXPECT_EQ(CmdFreqFine(-1), 0xBFFFFFu);
  EXPECT_EQ(CmdFreqFine(0x3FFFFF), 0xFFFFFFu);
  EXPECT_EQ(CmdFreqFine(-0x3FFFFF), 0x800001u);
  EXPECT_EQ(GeneratorReport(CmdFreqCoarse(0x4CCCCCD)), (R{0, 0x44, 0xCC, 0xCC}));
  EXPECT_EQ(GeneratorReport(CmdLevel(200)), (R{0, 0x04, 0xC8, 0x00}));
  EXPECT_EQ(GeneratorReport(CmdRun(true)), (R{0, 0, 1, 0}));
  EXPECT_EQ(GeneratorReport(CmdStop1(false)), (R{0, 0x10, 0x00, 0x21}));
  EXPECT_EQ(GeneratorReport(CmdStop1(true)), (R{0, 0x1C, 0x00, 0x21}));
  EXPECT_EQ(GeneratorReport(kCmdSetup), (R{0, 0x20, 0x00, 0x04}));
}

}  // namespace
}  // namespace selvane
