// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>

#include <gtest/gtest.h>

#include "link/generator_words.h"
#include "sim/virtual_bench.h"

namespace selvane::sim {
namespace {

// Checks the virtual bench as one signal path: the generator's output passes through the device
// under test and the optional probe to the meter input, and plugging changes both the bus list and
// what that path carries. The tests drive the generator with Apply, so no transport has to be
// opened first. Each test builds its own bench, and the plug state, device and probe are set on
// that object.
TEST(VirtualBench, MeterSeesTheGeneratorThroughTheDeviceAndTheProbe) {
  TVirtualBench bench;
  TVirtualGenerator& g = bench.Generator();
  g.SetLevelLaw(0, 2.55);
  g.Apply(CmdFreqCoarse(0x4000000));  // 12.5 MHz at the default clock
  g.Apply(CmdFreqFine(0));
  g.Apply(CmdLevel(255));
  EXPECT_EQ(bench.AtMeterInput().vrms, 0);  // not running
  g.Apply(CmdRun(true));
  const double out = 2.55 / std::sqrt(2.0);
  EXPECT_NEAR(bench.AtMeterInput().vrms, out, 1e-12);
  EXPECT_NEAR(bench.AtMeterInput().freqHz, 12.5e6, 1e-6);
  // At its corner the low-pass passes 1/sqrt(2) of the level and the probe divides by ten: 2.55 V
  // peak is 1.803 V rms, then 1.275 V, then 0.1275 V.
  bench.SetDevice(MakeRcLowPass(12.5e6));
  bench.SetProbe(true);
  EXPECT_NEAR(bench.AtMeterInput().vrms, out / std::sqrt(2.0) / 10, 1e-12);
}

// A generator pulled out loses its USB power: the device under test sees
// nothing, whatever it was putting out.
TEST(VirtualBench, AnUnpluggedGeneratorPutsOutNothing) {
  TVirtualBench bench;
  bench.PlugGenerator();
  TVirtualGenerator& g = bench.Generator();
  g.Apply(CmdFreqCoarse(0x4000000));
  g.Apply(CmdFreqFine(0));
  g.Apply(CmdLevel(255));
  g.Apply(CmdRun(true));
  // Without a live output here, the zero after the unplug would prove nothing.
  ASSERT_GT(bench.AtMeterInput().vrms, 1);
  bench.UnplugGenerator();
  EXPECT_EQ(bench.AtMeterInput().vrms, 0);
  bench.PlugGenerator();
  EXPECT_EQ(bench.AtMeterInput().vrms, 0) << "a generator plugged in again waits for its words";
}

TEST(VirtualBench, ReplugPowersTheGeneratorOnButTheRecordsStay) {
  int changes = 0;  // outlives the bench, whose unplugs at the end call back
  TVirtualBench bench;
  bench.Bus().SetChangeCallback([&] { ++changes; });
  bench.PlugGenerator();
  bench.PlugGenerator();  // already in
  bench.PlugMeter();
  EXPECT_EQ(changes, 2);
  const auto list = bench.Bus().List();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].product, "Selgen");
  EXPECT_EQ(list[0].featureReportLength, 4u);
  EXPECT_EQ(list[1].product, "Selmet");
  EXPECT_EQ(list[1].inputReportLength, 83u);
  EXPECT_EQ(list[1].featureReportLength, 10u);
  EXPECT_EQ(list[1].vendorId, 0x16C0);
  EXPECT_EQ(list[1].productId, 0x05DF);

  // One value of each kind is set before the unplug: the level code must fall back to 0 at the
  // next plug, while record 5 must survive it.
  bench.Generator().Apply(CmdLevel(9));
  bench.Meter().Records().Set(5, {1.25f, -3.5f, 0});
  bench.UnplugGenerator();
  bench.UnplugMeter();
  EXPECT_FALSE(bench.GeneratorPlugged() || bench.MeterPlugged());
  EXPECT_TRUE(bench.Bus().List().empty());
  bench.PlugGenerator();
  bench.PlugMeter();
  EXPECT_EQ(bench.Generator().State().levelCode, 0);
  EXPECT_EQ(bench.Meter().Records().Get(5).gain, 1.25f);
  EXPECT_EQ(bench.Meter().Records().Get(0).status, 0);  // ideal records from the start
  // Two plugs, two unplugs and two more plugs give six; the repeated plug near the top added none.
  EXPECT_EQ(changes, 6);
}

}  // namespace
}  // namespace selvane::sim
