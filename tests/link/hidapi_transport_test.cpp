// SPDX-License-Identifier: GPL-3.0-or-later
// The hidapi backend's transfers against a stand-in for hidapi's device
// calls: this program defines hid_open_path, hid_close and the three
// transfers itself, so the backend's calls land here (the rest of hidapi,
// its init, stays the real library's). What hidapi returns, the bytes that
// arrived, must reach the device object's callers and the record reader.
#include <hidapi.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/meter_calibration.h"
#include "link/hid_device.h"
#include "link/hidapi_bus.h"
#include "link/le_float.h"
#include "support/form_fixture.h"

namespace {

// What the stand-in answers: each read returns `answer` (the bytes that
// arrived, or -1) and fills that many bytes of a valid record or report.
struct TStandIn {
  int answer = 10;
  int opens = 0;
  int closes = 0;
} standIn;

char fakeDevice;  // hid_device is opaque: any address names "the" device

int Answer(unsigned char* data, size_t length, bool record) {
  if (standIn.answer < 0) return -1;
  std::vector<unsigned char> r(std::max<size_t>(length, 10), 0x42);
  r[0] = 0;
  if (record) {
    selvane::PutFloatLE(r.data() + 1, 0.042f);
    selvane::PutFloatLE(r.data() + 5, -107.6f);
    r[9] = 0;  // valid
  }
  const size_t n = std::min(static_cast<size_t>(standIn.answer), length);
  std::memcpy(data, r.data(), n);
  return static_cast<int>(n);
}

}  // namespace

extern "C" {
hid_device* hid_open_path(const char*) {
  ++standIn.opens;
  return reinterpret_cast<hid_device*>(&fakeDevice);
}
void hid_close(hid_device*) { ++standIn.closes; }
int hid_send_feature_report(hid_device*, const unsigned char*, size_t length) { return static_cast<int>(length); }
int hid_get_feature_report(hid_device*, unsigned char* data, size_t length) { return Answer(data, length, true); }
int hid_get_input_report(hid_device*, unsigned char* data, size_t length) { return Answer(data, length, false); }
}

namespace selvane {
namespace {

// A listed meter on an existing node, so that the bus's check of the node
// passes and the open reaches the stand-in.
THidDeviceInfo MeterOnNode() {
  struct stat st {};
  EXPECT_EQ(::stat("/dev/null", &st), 0);
  THidDeviceInfo info;
  info.key = "/dev/null#" + std::to_string(st.st_ino);
  info.vendorId = kInstrumentVendorId;
  info.productId = kInstrumentProductId;
  info.product = "Selmet";
  info.inputReportLength = 83;
  info.featureReportLength = 10;
  return info;
}

TEST(HidapiTransport, ReadsReturnTheBytesThatArrived) {
  THidapiBus bus([](const std::string&) { return true; });
  THidDevice dev(bus, MeterOnNode());
  std::string error;
  ASSERT_TRUE(dev.Open(error)) << error;
  EXPECT_EQ(standIn.opens, 1) << "the stand-in answers, not a real device";
  struct Case {
    int answer;
    size_t want;
  };
  for (Case c : {Case{10, 10}, Case{9, 9}, Case{5, 5}, Case{1, 1}, Case{0, 0}, Case{-1, 0}}) {
    SCOPED_TRACE(c.answer);
    standIn.answer = c.answer;
    uint8_t buf[83];
    std::memset(buf, 0xEE, sizeof buf);
    EXPECT_EQ(dev.ReadFeature(buf, 10), c.want);
    for (size_t i = c.want; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 0xEE) << "byte " << i << " did not arrive";
    EXPECT_EQ(dev.ReadInputReport(buf, sizeof buf), c.want);
  }
  standIn.answer = 83;
  uint8_t report[83] = {};
  EXPECT_EQ(dev.ReadInputReport(report, sizeof report), 83u);
  dev.Close();
  EXPECT_EQ(standIn.closes, 1);
}

TEST(HidapiTransport, ShortRecordAnswersAreNotValid) {
  // The whole way from hidapi to the calibration load: a meter answering
  // its record reads in fewer than 10 bytes has no record accepted.
  THidapiBus bus([](const std::string&) { return true; });
  THidDevice dev(bus, MeterOnNode());
  std::string error;
  ASSERT_TRUE(dev.Open(error)) << error;
  for (int answer : {10, 9, 5, 1, -1}) {
    SCOPED_TRACE(answer);
    test::TFormFixture f;
    f.engine.Selmet.Claim(&dev);
    standIn.answer = answer;
    f.form.LoadCalibration();
    if (answer == 10) {
      EXPECT_TRUE(f.dialogs.shown.empty());
      EXPECT_EQ(f.engine.Cal.Entry(false, 3), (CalEntry{0.042f, -107.6f}));
    } else {
      EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{std::string(kLoadErrorCalText) + " x1 x10\r\n" +
                                                            kDefaultsUsedText + "\r\n" + kCompOffText});
    }
    f.engine.Selmet.Release();
  }
}

}  // namespace
}  // namespace selvane
