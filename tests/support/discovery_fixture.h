// SPDX-License-Identifier: GPL-3.0-or-later
// A main form attached to a HID controller over a virtual bus, driven in
// virtual time: the test is the window thread, plugs and unplugs recording
// instruments and runs the rescans that the window's glue would run.
#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/generator_words.h"
#include "link/hid_controller.h"
#include "sim/virtual_bus.h"
#include "sim/virtual_meter.h"
#include "support/form_fixture.h"

namespace selvane::test {

// A generator that records the word of every feature report it gets, and
// the report lengths used.
class TWordRecorder : public sim::IVirtualDevice {
 public:
  bool SendFeature(const uint8_t* buf, size_t len) override {
    std::lock_guard lock(mutex_);
    if (len < 4) return false;
    words_.push_back(static_cast<uint32_t>(buf[1]) << 16 | buf[2] | static_cast<uint32_t>(buf[3]) << 8);
    lengths_.push_back(len);
    tailZero_ = tailZero_ && std::all_of(buf + 4, buf + len, [](uint8_t b) { return b == 0; });
    return true;
  }
  size_t ReadFeature(uint8_t*, size_t) override { return 0; }
  size_t ReadInputReport(uint8_t*, size_t) override { return 0; }
  std::vector<uint32_t> Take() {
    std::lock_guard lock(mutex_);
    std::vector<uint32_t> w;
    w.swap(words_);
    return w;
  }
  std::vector<size_t> Lengths() {
    std::lock_guard lock(mutex_);
    return lengths_;
  }
  bool TailZero() {
    std::lock_guard lock(mutex_);
    return tailZero_;
  }

 private:
  std::mutex mutex_;
  std::vector<uint32_t> words_;
  std::vector<size_t> lengths_;
  bool tailZero_ = true;
};

// The virtual meter at a steady 1 Vrms, 1 kHz, with valid records, counting
// the calibration loads (each starts with a read request of ten zero bytes).
class TCountingMeter : public sim::IVirtualDevice, public sim::IMeterSignal {
 public:
  TCountingMeter() { meter_.StoreIdealRecords(); }
  bool SendFeature(const uint8_t* buf, size_t len) override {
    if (len >= 2 && std::all_of(buf + 1, buf + len, [](uint8_t b) { return b == 0; })) ++loads;
    return meter_.SendFeature(buf, len);
  }
  size_t ReadFeature(uint8_t* buf, size_t len) override { return meter_.ReadFeature(buf, len); }
  size_t ReadInputReport(uint8_t* buf, size_t len) override {
    if (len > longestRead) longestRead = len;
    return meter_.ReadInputReport(buf, len);
  }
  sim::TMeterInput AtMeterInput() override { return {1.0, 1000}; }
  sim::TVirtualMeter& Meter() { return meter_; }

  std::atomic<int> loads{0};  // the records' read requests, from the thread they move on
  std::atomic<size_t> longestRead{0};

 private:
  sim::TVirtualMeter meter_{*this};
};

struct TDiscoveryFixture : TFormFixture {
  TDiscoveryFixture() { form.AttachSelvaneCtl(&ctl); }
  ~TDiscoveryFixture() { form.AttachSelvaneCtl(nullptr); }

  static THidDeviceInfo Info(const std::string& product, uint16_t vid = kInstrumentVendorId,
                             uint16_t pid = kInstrumentProductId) {
    THidDeviceInfo i;
    i.vendorId = vid;
    i.productId = pid;
    i.product = product;
    i.inputReportLength = product.find("Selmet") != std::string::npos ? kMeterReportSize : 0;
    i.featureReportLength = product.find("Selmet") != std::string::npos ? 10 : 4;
    return i;
  }
  std::string PlugGenerator(const std::string& product = "Selgen") {
    generators.push_back(std::make_shared<TWordRecorder>());
    return bus.Plug(Info(product), generators.back());
  }
  std::string PlugMeter(const std::string& product = "Selmet") {
    meters.push_back(std::make_shared<TCountingMeter>());
    return bus.Plug(Info(product), meters.back());
  }
  // Something else on the bus: a keyboard.
  std::string PlugOther() { return bus.Plug(Info("USB Keyboard", 0x046D, 0xC31C), std::make_shared<TWordRecorder>()); }
  // What the window's glue does when the bus has changed, and the event
  // loop running what the handlers posted.
  void Rescan() {
    ctl.Rescan();
    window.Drain();
  }

  sim::TVirtualBus bus;
  THidController ctl{bus};
  std::vector<std::shared_ptr<TWordRecorder>> generators;
  std::vector<std::shared_ptr<TCountingMeter>> meters;
};

}  // namespace selvane::test
