// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "link/generator_words.h"
#include "sim/virtual_generator.h"
#include "values/scales.h"

namespace selvane::sim {
namespace {

// Checks how the virtual generator turns 24-bit control words into its state and output. Words
// arrive as four-byte feature reports through Send or directly through Apply. A report holds a
// zero, then the high, low and middle bytes of the word, so {0x00, 0x04, 0xC8, 0x00} is 0x0400C8,
// level 200. A coarse word sets the tuning word and a fine word then moves it by a signed step, so
// coarse goes first. Clock is a global, so the tests that check a frequency set it themselves.
void Send(TVirtualGenerator& g, std::vector<uint8_t> r) { ASSERT_TRUE(g.SendFeature(r.data(), r.size())); }

TEST(VirtualGenerator, DecodesTheFrequencyReports) {
  Clock = 50000000;
  TVirtualGenerator g;
  Send(g, {0x00, 0x40, 0x14, 0x00});  // coarse: 1000 Hz after engine start
  EXPECT_EQ(g.State().tuningWord, 0x1400u);
  Send(g, {0x00, 0xC0, 0xF9, 0x00});  // fine +0xF9
  // The coarse word left 0x1400, which is 5120, and the step of 0xF9 adds 249 to make 5369, about
  // 1000.05 Hz at 50 MHz.
  EXPECT_EQ(g.State().tuningWord, 5369u);
  EXPECT_NEAR(g.Output().freqHz, 50e6 * 5369 / 268435456.0, 1e-9);
  Send(g, {0x00, 0xC0, 0x05, 0x00});  // 1001 Hz: +5
  EXPECT_EQ(g.State().tuningWord, 5374u);
  Send(g, {0x00, 0xBF, 0xFB, 0xFF});  // back: -5
  EXPECT_EQ(g.State().tuningWord, 5369u);
  Send(g, {0x00, 0x44, 0xCC, 0xCC});  // 15 MHz
  Send(g, {0x00, 0xC0, 0xCD, 0x00});
  EXPECT_EQ(g.State().tuningWord, 0x4CCCCCDu);
  EXPECT_EQ(g.State().unknownWords, 0);
}

TEST(VirtualGenerator, FineWordsCarryTheBiasedStepBothWays) {
  for (int32_t d : {1, -1, 0, kMaxFineStep, -kMaxFineStep, 255}) {
    // A new generator for each step keeps the steps from adding up.
    TVirtualGenerator g;
    g.Apply(CmdFreqCoarse(0x4000000));
    g.Apply(CmdFreqFine(d));
    EXPECT_EQ(g.State().tuningWord, static_cast<uint32_t>(0x4000000 + d)) << d;
  }
  TVirtualGenerator g;
  g.Apply(0xBFFFFF);  // d = -1 from 0 wraps within 28 bits
  EXPECT_EQ(g.State().tuningWord, 0xFFFFFFFu);
}

TEST(VirtualGenerator, RunLevelSetupAndStopWords) {
  TVirtualGenerator g;
  g.SetLevelLaw(0.033, 2.55);
  g.Apply(CmdFreqCoarse(5369));
  g.Apply(CmdFreqFine(5369 & 0xFF));
  Send(g, {0x00, 0x04, 0xC8, 0x00});  // level 200
  EXPECT_EQ(g.State().levelCode, 200);
  EXPECT_EQ(g.Output().vrms, 0);  // not running yet
  Send(g, {0x00, 0x00, 0x01, 0x00});
  EXPECT_TRUE(g.State().running);
  // The level law runs linearly from 0.033 V at code 0 to 2.55 V at code 255, as peak values: code
  // 200 gives 2.007 V peak, or 1.419 V rms.
  EXPECT_NEAR(g.Output().vrms, (0.033 + (2.55 - 0.033) * 200 / 255) / std::sqrt(2.0), 1e-12);
  Send(g, {0x00, 0x20, 0x00, 0x04});
  EXPECT_TRUE(g.State().setupSeen);
  Send(g, {0x00, 0x1C, 0x00, 0x21});
  EXPECT_TRUE(g.State().lastStop1Init);
  EXPECT_FALSE(g.State().running);
  Send(g, {0x00, 0x10, 0x00, 0x21});
  Send(g, {0x00, 0x02, 0x00, 0x00});
  Send(g, {0x00, 0x01, 0x00, 0x00});
  Send(g, {0x00, 0x00, 0x00, 0x00});
  const TGeneratorState s = g.State();
  EXPECT_FALSE(s.lastStop1Init);
  EXPECT_EQ(s.stopWords, 4);
  EXPECT_EQ(s.unknownWords, 0);
  // Five words set up and started the output and five followed from the first stop word on;
  // stopping leaves the level code at 200.
  EXPECT_EQ(s.words, 10u);
  EXPECT_EQ(s.levelCode, 200);
}

TEST(VirtualGenerator, RefusesOtherReportsAndCountsUnknownWords) {
  TVirtualGenerator g;
  // Each array breaks one rule: the first has a nonzero leading byte, and the second is a good run
  // report sent one byte short.
  const uint8_t id1[4] = {1, 0, 1, 0}, run[4] = {0, 0, 1, 0};
  EXPECT_FALSE(g.SendFeature(id1, 4));
  EXPECT_FALSE(g.SendFeature(run, 3));
  EXPECT_EQ(g.State().words, 0u);
  g.Apply(0x300000);  // setup bit with another payload
  g.Apply(0x000002);
  EXPECT_EQ(g.State().unknownWords, 2);
  EXPECT_FALSE(g.State().running);
}

TEST(VirtualGenerator, TrueClockIsPpmAwayFromTheConfiguredOne) {
  Clock = 50000000;
  TVirtualGenerator g;
  g.Apply(CmdFreqCoarse(0x4000000));
  g.Apply(CmdFreqFine(0));
  // 100 ppm of 50 MHz is 5000 Hz, so the output moves from 12.5 MHz to 12.50125 MHz. PowerOn
  // clears the tuning word but not this error.
  g.SetClockErrorPpm(100);
  EXPECT_NEAR(g.Output().freqHz, 12500000 * (1 + 100e-6), 1e-6);
  g.PowerOn();
  EXPECT_EQ(g.State().tuningWord, 0u);
  EXPECT_NEAR(g.TrueClockHz(), 50005000, 1e-6);  // the crystal stays what it is
}

}  // namespace
}  // namespace selvane::sim
