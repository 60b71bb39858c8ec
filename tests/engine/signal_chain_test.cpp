// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/signal_chain.h"

#include <cmath>
#include <numeric>

#include <gtest/gtest.h>

#include "support/form_fixture.h"
#include "support/idle_ports.h"

namespace selvane {
namespace {

using test::TFormFixture;

TEST(SignalChain, LowPassDesign) {
  TSignalChain c;
  c.DesignLowPass();
  EXPECT_NEAR(c.A1[0], -1.88660958262, 1e-11);
  EXPECT_NEAR(c.A2[0], 0.890339736284, 1e-12);
  EXPECT_NEAR(c.A1[1], -1.94921595803, 1e-11);
  EXPECT_NEAR(c.A2[1], 0.953069895328, 1e-12);
  EXPECT_NEAR(static_cast<double>(c.FilterGain), 8.98486146397e-7, 1e-17);
  const double sum = std::accumulate(std::begin(FirWeights), std::end(FirWeights), 0.0);
  // The sum is the FIR's gain for a steady input; SteadyInputSettlesToTheWeightSum relies on this
  // same value.
  EXPECT_NEAR(sum, 1.000000000004, 1e-15);
  for (int k = 0; k < kRingSize; ++k) EXPECT_EQ(FirWeights[k], FirWeights[32 - k]);
}

// The meter path with hand-made reports: meter claimed, Run up.
class MeterPathTest : public ::testing::Test {
 protected:
  // With a meter claimed, ProcessReport works from the packed samples in MeterReport; without one,
  // as in the DemoPath tests, the level is simulated.
  void SetUp() override { f.engine.Selmet.Claim(&test::IdleMeter()); }
  // Packs the same value into 54 samples, two to each 3-byte group from byte 2 on. The report
  // stays in the buffer, so every following tick processes it again.
  void Fill(uint16_t value, uint8_t firstSlot = 0) {
    uint8_t* r = f.engine.MeterReport;
    r[1] = firstSlot;
    for (int g = 0; g < 27; ++g) PackSamples(r + 2 + 3 * g, value, value);
  }
  void Process(int ticks) {
    for (int i = 0; i < ticks; ++i) f.engine.ProcessReport(false);
  }
  TFormFixture f;
};

TEST_F(MeterPathTest, SteadyInputSettlesToTheWeightSum) {
  for (uint16_t c : {1000, 2571, 4000}) {
    Fill(c);
    Process(400);
    // The tolerance is tighter than the weight sum's excess over 1: 1000 counts settle at
    // 1000.000000004, give or take 0.000000001, so a plain 1000 would fail.
    EXPECT_NEAR(f.engine.MeterCounts, c * 1.000000000004, c * 1e-12) << c;
    // The basic conversion of the direct input (compensation off at start).
    EXPECT_NEAR(f.engine.LevelDb, 0.042268283665180206 * f.engine.MeterCounts - 107.63379669189453, 1e-9);
  }
}

TEST_F(MeterPathTest, FullScaleClampsAndALateFirstSlotFreezesTheReading) {
  Fill(4095);
  Process(400);
  // Unclamped, the weight sum would lift the reading slightly above 4095, hence the exact
  // comparison.
  EXPECT_EQ(f.engine.MeterCounts, 4095.0);
  Fill(1000);
  Process(400);
  const double before = f.engine.MeterCounts;
  // Slot 53 is the last of the 54, and already there the zero samples must not pull the reading
  // down.
  for (uint8_t slot : {53, 54, 255}) {
    Fill(0, slot);
    Process(50);
    EXPECT_EQ(f.engine.MeterCounts, before) << int(slot);
  }
}

TEST_F(MeterPathTest, HoldAndPauseFreezeTheFilter) {
  Fill(3000);
  // Five ticks leave the filter still settling, so the single tick at the end is enough to show
  // that it moves again.
  Process(5);
  const double before = f.engine.MeterCounts;
  {
    TEngine::THold hold(f.engine);
    Process(20);
    EXPECT_EQ(f.engine.MeterCounts, before);
  }
  f.form.PauseBtn.Down = true;
  f.engine.PublishControls();  // as the button's handler does
  Process(20);
  EXPECT_EQ(f.engine.MeterCounts, before);
  f.engine.SweepRestart = true;  // a pending restart lets it run on
  Process(1);
  EXPECT_NE(f.engine.MeterCounts, before);
}

// The simulated resonance at marker 0's frequency, four ticks late.
struct DemoCase {
  double freq;
  int slider;
  bool probe;
  double want;
};

TEST(DemoPath, LevelsOfTheSimulatedResonance) {
  // 1 kHz and 100 kHz, a decade either side of the 10 kHz peak, read alike; the probe lifts -39.92
  // dB to -19.92 dB.
  const DemoCase cases[] = {
      {10000, 140, false, 10.01}, {1000, 140, false, -39.92},    {100000, 140, false, -39.92},
      {100, 140, false, -60.02},  {1000000, 140, false, -60.02}, {10, 140, false, -80.03},
      {1000, 140, true, -19.92},  {10000, 140, true, 30.0},      {10000, 0, false, -19.3},
  };
  for (const DemoCase& c : cases) {
    TFormFixture f;
    f.screen.SetMarkerFreq(0, c.freq);
    f.form.SineGaugeBar.SetPosition(c.slider);
    // The fifth tick is the first to show the marker's level, and a fresh fixture keeps the
    // previous case's levels out.
    for (int i = 0; i < 5; ++i) f.engine.ProcessReport(c.probe);
    EXPECT_NEAR(f.engine.LevelDb, c.want, 0.006) << c.freq << " probe " << c.probe;
  }
}

TEST(DemoPath, FourTicksLateAndCountsFromTheBasicConversion) {
  TFormFixture f;
  f.screen.SetMarkerFreq(0, 10000);
  for (int i = 0; i < 8; ++i) f.engine.ProcessReport(false);
  const double high = f.engine.LevelDb;
  f.screen.SetMarkerFreq(0, 10);
  for (int i = 0; i < 4; ++i) {
    f.engine.ProcessReport(false);
    EXPECT_EQ(f.engine.LevelDb, high) << i;
  }
  f.engine.ProcessReport(false);
  EXPECT_NEAR(f.engine.LevelDb, -80.03, 0.006);
  // The basic conversion run backwards, from dB to counts: -80.03 dB gives about 653.
  EXPECT_NEAR(f.engine.MeterCounts, (f.engine.LevelDb + 107.6338) * 23.6584, 1e-9);
}

}  // namespace
}  // namespace selvane
