// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "sim/virtual_bus.h"

namespace selvane::sim {
namespace {

// Counts what reaches the device side and fills reads with 0x5A.
class TCountingDevice : public IVirtualDevice {
 public:
  bool SendFeature(const uint8_t*, size_t) override { return ++sends, true; }
  // The comma operator runs left to right: fill, count, then return the full length. Feature reads
  // and input reports share the one counter.
  size_t ReadFeature(uint8_t* buf, size_t len) override { return std::memset(buf, 0x5A, len), ++reads, len; }
  size_t ReadInputReport(uint8_t* buf, size_t len) override { return std::memset(buf, 0x5A, len), ++reads, len; }
  int sends = 0, reads = 0;
};

// The key set here is a decoy: the bus hands out its own keys, and a test checks that this one
// does not come back from Plug.
THidDeviceInfo Info(const char* product) {
  THidDeviceInfo i;
  i.key = "ignored";
  i.vendorId = 0x16C0;
  i.productId = 0x05DF;
  i.product = product;
  i.inputReportLength = 83;
  i.featureReportLength = 10;
  return i;
}

TEST(VirtualBus, ListsInPlugOrderWithFreshKeysThatAreNeverReused) {
  TVirtualBus bus;
  int changes = 0;
  bus.SetChangeCallback([&] { ++changes; });
  std::vector<std::string> keys;
  // Twelve plugs carry the key numbers into two digits, where a list sorted by key text would no
  // longer be in plug order.
  for (int i = 0; i < 12; ++i)
    keys.push_back(bus.Plug(Info(i % 2 ? "Selmet" : "Selgen"), std::make_shared<TCountingDevice>()));
  // Removing the newest key is the hardest case for reuse, as numbering by the current device
  // count would hand it out again.
  bus.Unplug(keys[11]);
  const std::string again = bus.Plug(Info("Selmet"), std::make_shared<TCountingDevice>());
  EXPECT_NE(again, keys[11]);
  EXPECT_NE(again, "ignored");
  const auto list = bus.List();
  ASSERT_EQ(list.size(), 12u);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(list[i].key, keys[i]) << i;  // "virtual:10" after "virtual:9"
  EXPECT_EQ(list[11].key, again);
  EXPECT_EQ(list[1].product, "Selmet");
  EXPECT_EQ(list[1].featureReportLength, 10u);
  // Twelve plugs, one unplug and one more plug make 14; unplugging an unknown key must not add to
  // that.
  EXPECT_EQ(changes, 14);
  bus.Unplug("no such key");
  EXPECT_EQ(changes, 14);
}

TEST(VirtualBus, TransportOnUnpluggedDeviceFailsWithoutTouchingBufferOrDevice) {
  TVirtualBus bus;
  // The test keeps its own reference to the device, so the counters can still be read after the
  // unplug.
  auto dev = std::make_shared<TCountingDevice>();
  const std::string key = bus.Plug(Info("Selmet"), dev);
  std::string error;
  auto t = bus.Open(bus.List().at(0), error);
  ASSERT_TRUE(t);
  uint8_t buf[10] = {};
  EXPECT_TRUE(t->ReadFeature(buf, sizeof buf));
  EXPECT_EQ(buf[9], 0x5A);
  EXPECT_TRUE(t->SendFeature(buf, sizeof buf));

  bus.Unplug(key);
  // A fill other than the device's 0x5A shows a refused read that still wrote to the buffer.
  std::memset(buf, 0x11, sizeof buf);
  EXPECT_FALSE(t->ReadFeature(buf, sizeof buf));
  EXPECT_FALSE(t->ReadInputReport(buf, sizeof buf));
  EXPECT_FALSE(t->SendFeature(buf, sizeof buf));
  for (uint8_t b : buf) EXPECT_EQ(b, 0x11);
  // The one read and one send made before the unplug are all the device may have seen.
  EXPECT_EQ(dev->sends, 1);
  EXPECT_EQ(dev->reads, 1);
  EXPECT_FALSE(bus.Open(Info("Selmet"), error));
  EXPECT_TRUE(bus.List().empty());
}

TEST(VirtualBus, OpenErrorIsReportedUntilCleared) {
  TVirtualBus bus;
  const std::string key = bus.Plug(Info("Selgen"), std::make_shared<TCountingDevice>());
  bus.SetOpenError(key, "permission denied");
  std::string error;
  // The open error belongs to a key and leaves the device listed, since at(0) would throw on an
  // empty list.
  EXPECT_FALSE(bus.Open(bus.List().at(0), error));
  EXPECT_EQ(error, "permission denied");
  bus.SetOpenError(key, "");
  EXPECT_TRUE(bus.Open(bus.List().at(0), error));
}

}  // namespace
}  // namespace selvane::sim
