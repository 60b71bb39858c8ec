// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/virtual_bench.h"

#include <complex>

namespace selvane::sim {

// Joins the generator, device, probe and meter into one signal path that is worked out afresh
// whenever AtMeterInput is called. Plugging in powers an instrument on, puts it on the bus and
// keeps the key the bus returns; a non-empty key is what counts as plugged. The meter is given a
// reference to this bench as its signal source, so the bench must outlive the meter's use of it.
TVirtualBench::TVirtualBench()
    : generator_(std::make_shared<TVirtualGenerator>()),
      meter_(std::make_shared<TVirtualMeter>(*this)),
      dut_(MakeThrough()) {
  meter_->StoreIdealRecords();
}

TVirtualBench::~TVirtualBench() {
  UnplugGenerator();
  UnplugMeter();
}

THidDeviceInfo TVirtualBench::GeneratorInfo() {
  THidDeviceInfo i;
  i.vendorId = kInstrumentVendorId;
  i.productId = kInstrumentProductId;
  i.product = kGeneratorProduct;
  i.inputReportLength = 0;
  i.featureReportLength = TVirtualGenerator::kFeatureReportLength;
  return i;
}

THidDeviceInfo TVirtualBench::MeterInfo() {
  THidDeviceInfo i;
  i.vendorId = kInstrumentVendorId;
  i.productId = kInstrumentProductId;
  i.product = kMeterProduct;
  i.inputReportLength = TVirtualMeter::kInputReportLength;
  i.featureReportLength = TVirtualMeter::kFeatureReportLength;
  return i;
}

// Plugs and unplugs are serialised by plugMutex_, held across the bus call
// (and so its change callback); mutex_ guards only the keys, so the callback
// may ask whether an instrument is plugged.
void TVirtualBench::PlugGenerator() {
  // A change callback must not plug or unplug on the same thread: it would wait for this mutex,
  // which its own caller holds.
  std::lock_guard plug(plugMutex_);
  // Takes mutex_ itself, so it has to be called before this method locks it.
  if (GeneratorPlugged()) return;
  generator_->PowerOn();
  const std::string key = bus_.Plug(GeneratorInfo(), generator_);
  // The key is stored after the bus call, so a callback during Plug still sees the generator as
  // unplugged.
  std::lock_guard lock(mutex_);
  generatorKey_ = key;
}

void TVirtualBench::UnplugGenerator() {
  std::lock_guard plug(plugMutex_);
  std::string key;
  {
    std::lock_guard lock(mutex_);
    // Takes the key and marks the generator unplugged in one step, before the bus reports the
    // change.
    key.swap(generatorKey_);
  }
  if (key.empty()) return;
  bus_.Unplug(key);
  generator_->PowerOn();  // its power went with the cable: no output, no state
}

void TVirtualBench::PlugMeter() {
  std::lock_guard plug(plugMutex_);
  if (MeterPlugged()) return;
  meter_->PowerOn();
  const std::string key = bus_.Plug(MeterInfo(), meter_);
  std::lock_guard lock(mutex_);
  meterKey_ = key;
}

void TVirtualBench::UnplugMeter() {
  std::lock_guard plug(plugMutex_);
  std::string key;
  {
    std::lock_guard lock(mutex_);
    key.swap(meterKey_);
  }
  if (!key.empty()) bus_.Unplug(key);
}

bool TVirtualBench::GeneratorPlugged() const {
  std::lock_guard lock(mutex_);
  return !generatorKey_.empty();
}

bool TVirtualBench::MeterPlugged() const {
  std::lock_guard lock(mutex_);
  return !meterKey_.empty();
}

void TVirtualBench::SetDevice(std::shared_ptr<const IDeviceUnderTest> dut) {
  std::lock_guard lock(mutex_);
  // A null device is ignored, so dut_ always points to one and AtMeterInput can use it unchecked.
  if (dut) dut_ = std::move(dut);
}

std::shared_ptr<const IDeviceUnderTest> TVirtualBench::Device() const {
  std::lock_guard lock(mutex_);
  return dut_;
}

TMeterInput TVirtualBench::AtMeterInput() {
  const TGeneratorOutput out = generator_->Output();
  // This copy keeps the device alive if SetDevice replaces it during the calculation.
  const auto dut = Device();
  TMeterInput in;
  in.freqHz = out.freqHz;
  // Only the magnitude counts: 1 Vrms through the 20 dB attenuator gives 0.1 V, and 0.01 V with
  // the probe on.
  in.vrms = out.vrms * std::abs(dut->Response(out.freqHz)) / (probe_.load() ? 10.0 : 1.0);
  return in;
}

}  // namespace selvane::sim
