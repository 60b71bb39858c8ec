// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual bench: the bus, the generator, the device under test, the
// 10:1 probe and the meter, wired so that the meter reads the generator's
// output through the device. Tests and the bench program share it. Plugging,
// unplugging and the switches may be called from any thread; the meter reads
// the bench from the thread that reads its reports.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "sim/devices_under_test.h"
#include "sim/virtual_bus.h"
#include "sim/virtual_generator.h"
#include "sim/virtual_meter.h"

namespace selvane::sim {

inline constexpr const char* kGeneratorProduct = "Selgen";
inline constexpr const char* kMeterProduct = "Selmet";

class TVirtualBench : public IMeterSignal {
 public:
  // Starts with a through connection, the probe off, nothing plugged in and
  // the meter's records holding its ideal line.
  TVirtualBench();
  ~TVirtualBench() override;

  TVirtualBus& Bus() { return bus_; }
  TVirtualGenerator& Generator() { return *generator_; }
  TVirtualMeter& Meter() { return *meter_; }

  // Plugging in powers the instrument on; plugging in twice does nothing.
  void PlugGenerator();
  void UnplugGenerator();
  void PlugMeter();
  void UnplugMeter();
  bool GeneratorPlugged() const;
  bool MeterPlugged() const;

  void SetDevice(std::shared_ptr<const IDeviceUnderTest> dut);
  std::shared_ptr<const IDeviceUnderTest> Device() const;
  // The meter reads through a 10:1 probe while this is on.
  void SetProbe(bool on) { probe_.store(on); }
  bool Probe() const { return probe_.load(); }

  // The generator's output through the device (and the probe).
  TMeterInput AtMeterInput() override;

  static THidDeviceInfo GeneratorInfo();
  static THidDeviceInfo MeterInfo();

 private:
  TVirtualBus bus_;
  std::shared_ptr<TVirtualGenerator> generator_;
  std::shared_ptr<TVirtualMeter> meter_;
  std::atomic<bool> probe_{false};
  std::mutex plugMutex_;
  mutable std::mutex mutex_;
  std::shared_ptr<const IDeviceUnderTest> dut_;
  std::string generatorKey_, meterKey_;  // empty while unplugged
};

}  // namespace selvane::sim
