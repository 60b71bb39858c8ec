// SPDX-License-Identifier: GPL-3.0-or-later
// Limit masks: the reader's rules and refusals, the limits between rows and
// at steps, and the verdict with its worst margin.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "graph/limit_mask.h"

namespace selvane {
namespace {

TEST(LimitMask, ReadsBothLimitsEitherMayBeEmpty) {
  const TLimitMask m = ParseLimitMask(
      "# a band-pass, +/-1 dB in its band\r\n"
      "Frequency (Hz),Upper (dB),Lower (dB)\r\n"
      "100,-20,\r\n"
      "1000,1,-1\r\n"
      "10000,1,-1\r\n"
      "100000,-20,\r\n");
  ASSERT_EQ(m.error, "");
  ASSERT_EQ(m.rows.size(), 4u);
  EXPECT_EQ(m.upperLine.size(), 4u);
  EXPECT_EQ(m.lowerLine.size(), 2u);
  EXPECT_FALSE(m.rows[0].lower);
  // Straight on the log axis: halfway between 100 Hz and 1 kHz.
  EXPECT_NEAR(*UpperLimitAt(m, std::sqrt(100.0 * 1000)), -9.5, 1e-9);
  EXPECT_FALSE(LowerLimitAt(m, 500));     // the lower limit spans 1 k .. 10 k only
  EXPECT_FALSE(UpperLimitAt(m, 50));      // below the mask
  EXPECT_FALSE(UpperLimitAt(m, 200000));  // above it
  const TLimitMask semi = ParseLimitMask("1000,5;1,5;-1,5\n2000;;-3\n");
  ASSERT_EQ(semi.error, "");
  EXPECT_EQ(*semi.rows[0].upper, 1.5);
  EXPECT_EQ(*semi.rows[1].lower, -3);
}

TEST(LimitMask, AStepHoldsTheStricterLimitAtItsFrequency) {
  const TLimitMask m = ParseLimitMask("10,0,-10\n1000,0,-10\n1000,-20,-30\n10000,-20,-30\n");
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(*UpperLimitAt(m, 1000), -20);
  EXPECT_EQ(*LowerLimitAt(m, 1000), -10);
  EXPECT_EQ(*UpperLimitAt(m, 999), 0);
  EXPECT_EQ(*UpperLimitAt(m, 1001), -20);
}

// A limit left empty on middle rows has no limit there: it ends at its row
// before and starts again at its row after, not bridged across.
TEST(LimitMask, AnEmptyFieldBetweenRowsBreaksThatLimit) {
  const TLimitMask m = ParseLimitMask("10,5,-30\n100,5,-30\n1000,5,\n100000,5,\n150000,,-40\n1e6,5,-40\n");
  ASSERT_EQ(m.error, "");
  struct TCase {
    double f;
    std::optional<double> upper, lower;
  };
  const TCase cases[] = {
      {10, 5, -30},
      {50, 5, -30},
      {100, 5, -30},
      {101, 5, std::nullopt},
      {10000, 5, std::nullopt},
      {120000, std::nullopt, std::nullopt},
      {150000, std::nullopt, -40},
      {500000, std::nullopt, -40},
      {1e6, 5, -40},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(UpperLimitAt(m, c.f), c.upper) << c.f;
    EXPECT_EQ(LowerLimitAt(m, c.f), c.lower) << c.f;
  }
  // A run's ends reach as the mask's outer ends do, and no further.
  EXPECT_EQ(LowerLimitAt(m, 100.5, 1), -30);
  EXPECT_EQ(LowerLimitAt(m, 149999.5, 1), -40);
  EXPECT_FALSE(LowerLimitAt(m, 102, 1));
  // Points in the gap are neither checked nor outside: -60 dB at 10 kHz
  // would be far below a bridged lower limit.
  const TMaskVerdict v = EvaluateMask(m, {{50, 0}, {10000, -60}, {120000, 20}, {500000, -39}});
  EXPECT_EQ(v.checked, 3u);
  EXPECT_EQ(v.outside, 0u) << MaskVerdictText(v);
  EXPECT_TRUE(v.Pass());
}

TEST(LimitMask, RefusesWithTheLineNamed) {
  struct TCase {
    const char* text;
    const char* error;
  };
  const TCase cases[] = {
      {"", "Line 1: the file holds no limit."},
      {"f,upper,lower\n", "Line 1: the file holds no limit."},
      {"100,1,-1\n200,,\n", "Line 2: expected an upper or a lower limit, or both."},
      {"100\n", "Line 1: expected an upper or a lower limit, or both."},
      {"100,x,-1\n", "Line 1: \"x\" is not a number."},
      {",1,-1\n", "Line 1: expected a frequency, an upper and a lower limit."},
      {"0,1,-1\n", "Line 1: the frequency must be above 0 Hz."},
      {"100,-1,1\n", "Line 1: the upper limit lies below the lower one."},
      {"100,1,-1\n# note\n50,1,-1\n", "Line 3: the frequency is lower than the one on line 1."},
      {"100,2000,\n", "Line 1: a limit must lie between -1000 dB and +1000 dB."},
      {"100,inf,\n", "Line 1: \"inf\" is not a number."},
      {"100,1,-1\n200,1,-1,3\n", "Line 2: \"3\": a mask row holds a frequency, an upper and a lower limit only."},
      {"100;1;-1;;\n200;1;-1;kind=2\n",
       "Line 2: \"kind=2\": a mask row holds a frequency, an upper and a lower limit only."},
  };
  for (const TCase& c : cases) {
    const TLimitMask m = ParseLimitMask(c.text);
    EXPECT_EQ(m.error, c.error) << c.text;
    EXPECT_TRUE(m.rows.empty() && m.upperLine.empty() && m.lowerLine.empty()) << c.text;
  }
  EXPECT_EQ(ReadLimitMaskFile("/nonexistent/mask.csv").error, "No such file or directory");
  EXPECT_EQ(ReadLimitMaskFile("/").error, "Not a regular file.");
}

TEST(LimitMask, VerdictWithTheWorstMarginAndItsFrequency) {
  const TLimitMask m = ParseLimitMask("100,1,-1\n10000,1,-1\n100000,-10,\n");
  ASSERT_EQ(m.error, "");
  struct TCase {
    const char* name;
    std::vector<TMaskPoint> trace;
    bool pass;
    size_t checked, outside;
    double worst, worstFreq;
  };
  const TCase cases[] = {
      {"inside", {{100, 0}, {1000, 0.5}, {10000, -0.2}}, true, 3, 0, 0.5, 1000},
      {"on the limit passes", {{100, 1}, {1000, 0}}, true, 2, 0, 0, 100},
      {"above", {{100, 0}, {1000, 1.25}, {10000, 0}}, false, 3, 1, -0.25, 1000},
      {"below", {{100, -3}, {1000, 0}}, false, 2, 1, -2, 100},
      {"upper only above 10 k", {{100000, -12}, {31622.8, -30}}, true, 2, 0, 2, 100000},
      {"outside the mask's span is not checked", {{10, 50}, {1000, 0}, {200000, 50}}, true, 1, 0, 1, 1000},
      {"none inside", {{10, 0}, {20, 0}}, false, 0, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    const TMaskVerdict v = EvaluateMask(m, c.trace);
    EXPECT_EQ(v.Pass(), c.pass) << c.name;
    EXPECT_EQ(v.checked, c.checked) << c.name;
    EXPECT_EQ(v.outside, c.outside) << c.name;
    EXPECT_NEAR(v.worstMarginDb, c.worst, 1e-9) << c.name;
    EXPECT_EQ(v.worstFreq, c.worstFreq) << c.name;
  }
  EXPECT_EQ(MaskVerdictText(EvaluateMask(m, {{100, 0}, {1000, 1.25}})),
            "FAIL, worst margin -0.25 dB at 1.000 KHz, 2 of 2 points checked");
  EXPECT_EQ(MaskVerdictText(EvaluateMask(m, {{100, 0.5}, {20, 0}})),
            "PASS, worst margin 0.50 dB at 100.0 Hz, 1 of 2 points checked");
  // A margin that rounds to zero has no sign.
  EXPECT_EQ(MaskVerdictText(EvaluateMask(m, {{100, 1.001}})),
            "FAIL, worst margin 0.00 dB at 100.0 Hz, 1 of 1 points checked");
}

// The generator's end frequencies fall a fraction of a tuning step outside
// the nominal edges (10 kHz reads 9999.983 Hz, 15 MHz 15000000.037 Hz): such
// a point is checked against the end row's limit, a point further out not.
TEST(LimitMask, AnEndRowReachesOneGeneratorStepBeyondItself) {
  const TLimitMask m = ParseLimitMask("10000,,-2.5\n15000000,,-2.5\n");
  ASSERT_EQ(m.error, "");
  constexpr double kStep = 0.2;
  struct TCase {
    double freq, db;
    size_t checked, outside;
  } cases[] = {
      {9999.983, -3.02, 1, 1}, {15000000.037, -3.02, 1, 1}, {15000000.037, -1, 1, 0},
      {9999.7, -3.02, 0, 0},   {15000000.3, -3.02, 0, 0},   {1000000, -3.02, 1, 1},
  };
  for (const TCase& c : cases) {
    const TMaskVerdict v = EvaluateMask(m, {{c.freq, c.db}}, kStep);
    EXPECT_EQ(v.checked, c.checked) << c.freq;
    EXPECT_EQ(v.outside, c.outside) << c.freq;
  }
  EXPECT_EQ(EvaluateMask(m, {{15000000.037, -3.02}}).checked, 0u);  // without reach, as before
  EXPECT_TRUE(MaskReaches(m, 15000000.1, 15000000.1, kStep));
  EXPECT_TRUE(MaskReaches(m, 10, 9999.9, kStep));
  EXPECT_FALSE(MaskReaches(m, 10, 9999.7, kStep));
  EXPECT_FALSE(MaskReaches(ParseLimitMask("10,1,-1\n100,1,-1\n"), 1000, 15000000, kStep));
  EXPECT_EQ(MaskVerdictText(EvaluateMask(m, {{10, 0.5}})), "No point of the trace lies inside the mask's frequencies");
}

// The header's limit fields may name the level reference the limits are in;
// a mask that names none follows the reference the trace is read in.
TEST(LimitMask, TheHeaderMayNameTheLimitsReference) {
  struct Case {
    const char* header;
    std::optional<TLevelReference> reference;
  };
  const Case cases[] = {
      {"Frequency (Hz),Upper (dB re output),Lower (dB re output)", TLevelReference::ReOutput},
      {"Frequency (Hz);Upper (DB RE OUTPUT);Lower", TLevelReference::ReOutput},
      {"Frequency (Hz),Upper (dB re 1 V),Lower (dB re 1 V)", TLevelReference::ReOneVolt},
      {"Frequency (Hz),,Lower (dB re 1 V)", TLevelReference::ReOneVolt},
      {"Frequency (Hz),Upper (dB),Lower (dB)", std::nullopt},
      {"# Level reference: dB re output\nFrequency (Hz),Upper (dB),Lower (dB)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(c.header) + "\n1000,1,-1\n2000,1,-1\n";
    const TLimitMask m = ParseLimitMask(text);
    ASSERT_EQ(m.error, "") << c.header;
    EXPECT_EQ(m.reference, c.reference) << c.header;
  }
  const TLimitMask both = ParseLimitMask("# made by hand\nf,Upper (dB re output),Lower (dB re 1 V)\n1000,1,-1\n");
  EXPECT_EQ(both.error, "Line 2: the upper and lower limit name different level references.");
  EXPECT_FALSE(both.reference);
  EXPECT_TRUE(both.rows.empty());
}

}  // namespace
}  // namespace selvane
