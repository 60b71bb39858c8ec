// SPDX-License-Identifier: GPL-3.0-or-later
// Any meter answer, with any first slot and any declared input report length:
// the engine's read through the device object and the unpacking stay inside
// their buffers. Input: two bytes of declared length (little endian), then
// the bytes the meter answers with.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "link/hid_device.h"
#include "link/meter_report.h"
#include "support/form_fixture.h"

namespace {

using namespace selvane;

// Answers every input report request with the fuzz bytes, as far as they and
// the request reach; aborts on a request longer than the engine's buffer.
class TFuzzMeter final : public IHidTransport, public IHidBus {
 public:
  TFuzzMeter(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool SendFeature(const uint8_t*, size_t) override { return true; }
  size_t ReadFeature(uint8_t*, size_t) override { return 0; }
  size_t ReadInputReport(uint8_t* buf, size_t len) override {
    if (len > kMeterReportSize) std::abort();
    const size_t n = len < size_ ? len : size_;
    std::memcpy(buf, data_, n);
    return n;
  }
  std::vector<THidDeviceInfo> List() override { return {}; }
  std::unique_ptr<IHidTransport> Open(const THidDeviceInfo&, std::string&) override {
    return std::make_unique<TProxy>(*this);
  }

 private:
  struct TProxy final : IHidTransport {
    explicit TProxy(TFuzzMeter& m) : m(m) {}
    bool SendFeature(const uint8_t* b, size_t n) override { return m.SendFeature(b, n); }
    size_t ReadFeature(uint8_t* b, size_t n) override { return m.ReadFeature(b, n); }
    size_t ReadInputReport(uint8_t* b, size_t n) override { return m.ReadInputReport(b, n); }
    TFuzzMeter& m;
  };
  const uint8_t* data_;
  size_t size_;
};

test::TFormFixture& Fixture() {
  static test::TFormFixture f;
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  test::TFormFixture& f = Fixture();
  TFuzzMeter meter(data + 2, size - 2);
  THidDeviceInfo info;
  info.key = "fuzz";
  info.product = "Selmet";
  info.inputReportLength = static_cast<size_t>(data[0] | data[1] << 8);
  THidDevice dev(meter, info);
  std::string error;
  if (!dev.Open(error)) std::abort();

  f.engine.Selmet.Claim(&dev);
  f.Tick();  // the read step, then the unpacking of the meter path
  f.engine.Selmet.Release();

  // The unpacking again from a buffer of exactly the report's size, so that
  // any first slot that read past byte 82 would be caught.
  auto report = std::make_unique<uint8_t[]>(kMeterReportSize);
  std::memcpy(report.get(), f.engine.MeterReport, kMeterReportSize);
  size_t samples = 0;
  UnpackReport(*reinterpret_cast<const uint8_t(*)[kMeterReportSize]>(report.get()), [&](uint16_t s) {
    if (s > 4095) std::abort();
    ++samples;
  });
  if (samples > static_cast<size_t>(kMeterSlots)) std::abort();
  return 0;
}
