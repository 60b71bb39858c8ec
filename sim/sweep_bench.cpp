// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/sweep_bench.h"

namespace selvane {

// Turns the command's options into a ready virtual bench, which the caller owns. The constructor
// sets the level law, the device and the meter errors first and plugs the instruments in last, so
// they appear on the bus already configured.
std::unique_ptr<ISweepBench> MakeSweepBench(const TBenchOptions& o, float intercept, float maxSine) {
  return std::make_unique<sim::TSweepVirtualBench>(o, intercept, maxSine);
}

}  // namespace selvane

namespace selvane::sim {

namespace {

std::shared_ptr<const IDeviceUnderTest> DeviceFor(const TBenchOptions& o) {
  if (o.device == "demo") return MakeDemoResonance();
  // A frequency of zero or below selects the device's usual one.
  if (o.device == "rc") return MakeRcLowPass(o.deviceHz > 0 ? o.deviceHz : 1000);
  if (o.device == "rlc") return MakeRlcBandPass(o.deviceHz > 0 ? o.deviceHz : 10000, o.q);
  if (o.device == "att20") return MakeAttenuator20Db();
  // Reached by "through" and by any name not listed above.
  return MakeThrough();
}

}  // namespace

TSweepVirtualBench::TSweepVirtualBench(const TBenchOptions& o, float intercept, float maxSine) {
  bench_.Generator().SetLevelLaw(intercept, maxSine);
  bench_.SetDevice(DeviceFor(o));
  TMeterErrors e;
  e.gainErrorLow = o.gainErrorLow;
  e.gainErrorHigh = o.gainErrorHigh;
  e.offsetErrorLowDb = o.offsetErrorLowDb;
  e.offsetErrorHighDb = o.offsetErrorHighDb;
  e.noiseCounts = o.noiseCounts;
  bench_.Meter().SetErrors(e);
  bench_.PlugGenerator();
  bench_.PlugMeter();
}

void TSweepVirtualBench::Unplug(const std::string& which) {
  // Any other name does nothing, and unplugging twice is harmless because the bench ignores an
  // absent instrument.
  if (which == "generator") bench_.UnplugGenerator();
  if (which == "meter") bench_.UnplugMeter();
}

}  // namespace selvane::sim
