// SPDX-License-Identifier: GPL-3.0-or-later
// The controller over the virtual bus: the order of its events, claims, and
// what a device object does once its device has gone.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "link/hid_controller.h"
#include "sim/virtual_bus.h"
#include "support/discovery_fixture.h"

namespace selvane {
namespace {

using ::testing::ElementsAre;

// Records the events as "+name", "-name", "?name@idx"; hooks run inside them.
class TEventLog : public IHidEvents {
 public:
  void OnArrival(IHidDevice& d) override {
    log.push_back("+" + d.ProductString());
    if (onArrival) onArrival(d);
  }
  bool OnEnumerate(IHidDevice& d, int idx) override {
    log.push_back("?" + d.ProductString() + "@" + std::to_string(idx));
    return onEnumerate ? onEnumerate(d, idx) : true;
  }
  void OnRemoval(IHidDevice& d) override {
    log.push_back("-" + d.ProductString());
    removed.push_back(&d);
    if (onRemoval) onRemoval(d);
  }
  std::vector<std::string> log;
  std::vector<IHidDevice*> removed;
  std::function<void(IHidDevice&)> onArrival;
  std::function<bool(IHidDevice&, int)> onEnumerate;
  std::function<void(IHidDevice&)> onRemoval;
};

struct ControllerTest : ::testing::Test {
  ControllerTest() { ctl.SetEvents(&events); }
  std::string Plug(const std::string& name, size_t featureLength = 4) {
    THidDeviceInfo i = test::TDiscoveryFixture::Info(name);
    i.featureReportLength = featureLength;
    devices.push_back(std::make_shared<test::TWordRecorder>());
    return bus.Plug(i, devices.back());
  }
  sim::TVirtualBus bus;
  THidController ctl{bus};
  TEventLog events;
  std::vector<std::shared_ptr<test::TWordRecorder>> devices;
};

TEST_F(ControllerTest, RemovalsBeforeArrivalsAndNewDevicesAppended) {
  const std::string a = Plug("A");
  Plug("B");
  ctl.Rescan();
  EXPECT_THAT(events.log, ElementsAre("+A", "+B"));
  events.log.clear();
  bus.Unplug(a);
  Plug("C");
  ctl.Rescan();
  EXPECT_THAT(events.log, ElementsAre("-A", "+C"));
  events.log.clear();
  ctl.Rescan();  // no change, no event
  EXPECT_TRUE(events.log.empty());
  ctl.EnumerateDevices();
  EXPECT_THAT(events.log, ElementsAre("?B@0", "?C@1"));
  events.log.clear();
  events.onEnumerate = [](IHidDevice&, int) { return false; };
  ctl.EnumerateDevices();
  EXPECT_THAT(events.log, ElementsAre("?B@0"));
}

TEST_F(ControllerTest, ChangesDuringAHandlerAreReportedRightAfterItNeverNested) {
  Plug("A");
  const std::string b = Plug("B");
  bool inside = false;
  events.onArrival = [&](IHidDevice& d) {
    ASSERT_FALSE(inside);
    inside = true;
    if (d.ProductString() == "A") {
      // A modal box in a handler lets the window glue run a rescan.
      bus.Unplug(b);
      Plug("D");
      ctl.Rescan();
    }
    inside = false;
  };
  ctl.Rescan();
  EXPECT_THAT(events.log, ElementsAre("+A", "+B", "-B", "+D"));
}

// An enumeration run on its own (outside any scan): a change its handler
// notices is reported as soon as the enumeration returns.
TEST_F(ControllerTest, AChangeNoticedDuringAnEnumerationIsReportedWhenItReturns) {
  Plug("A");
  const std::string b = Plug("B");
  ctl.Rescan();
  events.log.clear();
  events.onEnumerate = [&](IHidDevice& d, int) {
    if (d.ProductString() == "A") {
      bus.Unplug(b);
      ctl.Rescan();  // deferred: B is still offered next
    }
    return true;
  };
  ctl.EnumerateDevices();
  EXPECT_THAT(events.log, ElementsAre("?A@0", "?B@1", "-B"));
}

TEST_F(ControllerTest, AClaimIsNeverHandedOutAgainAndOutlivesItsDevice) {
  const std::string key = Plug("Selgen", 9);
  ctl.Rescan();
  std::string error;
  IHidDevice* dev = ctl.ClaimDevice(0, error);
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(ctl.ClaimDevice(0, error), nullptr);
  EXPECT_EQ(error, "already claimed");
  EXPECT_EQ(ctl.ClaimDevice(1, error), nullptr);
  EXPECT_EQ(ctl.ClaimDevice(-1, error), nullptr);

  // The word goes out padded with zeros to the feature report length.
  EXPECT_TRUE(dev->SendWord(0xC000F9));
  EXPECT_TRUE(dev->SendWord(0x102100));
  EXPECT_THAT(devices[0]->Take(), ElementsAre(0xC000F9u, 0x102100u));
  EXPECT_THAT(devices[0]->Lengths(), ElementsAre(9u, 9u));
  EXPECT_TRUE(devices[0]->TailZero());

  bus.Unplug(key);
  ctl.Rescan();
  ASSERT_THAT(events.removed, ElementsAre(dev));
  EXPECT_EQ(ctl.Count(), 0);
  // Still a valid object: every transfer fails and leaves the buffer alone.
  EXPECT_FALSE(dev->SendWord(1));
  uint8_t buf[83];
  std::memset(buf, 0x5A, sizeof buf);
  EXPECT_FALSE(dev->ReadInputReport(buf, sizeof buf));
  EXPECT_FALSE(dev->ReadFeature(buf, 10));
  EXPECT_FALSE(dev->SendFeature(buf, 10));
  for (uint8_t b : buf) ASSERT_EQ(b, 0x5A);
  EXPECT_TRUE(devices[0]->Take().empty());
}

TEST_F(ControllerTest, AFailedOpenLeavesTheDeviceUnclaimedForALaterTry) {
  const std::string key = Plug("Selmet");
  bus.SetOpenError(key, "permission denied");
  ctl.Rescan();
  std::string error;
  EXPECT_EQ(ctl.ClaimDevice(0, error), nullptr);
  EXPECT_EQ(error, "permission denied");
  bus.SetOpenError(key, "");
  EXPECT_NE(ctl.ClaimDevice(0, error), nullptr);
}

TEST_F(ControllerTest, ADeviceThatFailedToOpenIsOfferedAgainAtEachChangeUntilClaimed) {
  const std::string key = Plug("Selgen");
  bus.SetOpenError(key, "permission denied");
  std::string error;
  IHidDevice* claimed = nullptr;
  events.onArrival = [&](IHidDevice&) {
    if (!claimed) claimed = ctl.ClaimDevice(0, error);
  };
  ctl.Rescan();
  EXPECT_EQ(claimed, nullptr);
  ctl.Rescan();  // nothing in the list changed, the device's access might have
  EXPECT_THAT(events.log, ElementsAre("+Selgen", "+Selgen"));
  EXPECT_EQ(claimed, nullptr);
  Plug("Keyboard");  // its arrival tries again: no second try in the same scan
  ctl.Rescan();
  EXPECT_THAT(events.log, ElementsAre("+Selgen", "+Selgen", "+Keyboard"));
  bus.SetOpenError(key, "");
  ctl.Rescan();
  EXPECT_THAT(events.log, ElementsAre("+Selgen", "+Selgen", "+Keyboard", "+Selgen"));
  ASSERT_NE(claimed, nullptr);
  events.log.clear();
  ctl.Rescan();  // claimed: no more offers
  ctl.Rescan();
  EXPECT_TRUE(events.log.empty());
}

TEST_F(ControllerTest, AListenerDetachedDuringAnEnumerationHearsNoMore) {
  Plug("A");
  Plug("B");
  ctl.Rescan();
  events.onEnumerate = [&](IHidDevice&, int) {
    ctl.SetEvents(nullptr);  // the window closes under a handler's modal box
    return true;
  };
  ctl.EnumerateDevices();
  EXPECT_THAT(events.log, ElementsAre("+A", "+B", "?A@0"));
}

// A bus whose transports record when they are closed (destroyed).
class TCloseRecordingBus : public IHidBus {
 public:
  class TTransport : public IHidTransport {
   public:
    TTransport(std::unique_ptr<IHidTransport> inner, int& closes) : inner_(std::move(inner)), closes_(closes) {}
    ~TTransport() override { ++closes_; }
    bool SendFeature(const uint8_t* b, size_t n) override { return inner_->SendFeature(b, n); }
    size_t ReadFeature(uint8_t* b, size_t n) override { return inner_->ReadFeature(b, n); }
    size_t ReadInputReport(uint8_t* b, size_t n) override { return inner_->ReadInputReport(b, n); }

   private:
    std::unique_ptr<IHidTransport> inner_;
    int& closes_;
  };
  std::vector<THidDeviceInfo> List() override { return bus.List(); }
  std::unique_ptr<IHidTransport> Open(const THidDeviceInfo& info, std::string& error) override {
    std::unique_ptr<IHidTransport> t = bus.Open(info, error);
    return t ? std::make_unique<TTransport>(std::move(t), closes) : nullptr;
  }
  sim::TVirtualBus bus;
  int closes = 0;
};

TEST(ControllerClose, ARemovalClosesTheClaimedDeviceBeforeItIsReported) {
  TCloseRecordingBus bus;
  THidController ctl(bus);
  TEventLog events;
  ctl.SetEvents(&events);
  const std::string gen = bus.bus.Plug(test::TDiscoveryFixture::Info("Selgen"),
                                       std::make_shared<test::TWordRecorder>());
  bus.bus.Plug(test::TDiscoveryFixture::Info("Selmet"), std::make_shared<test::TWordRecorder>());
  ctl.Rescan();
  std::string error;
  ASSERT_NE(ctl.ClaimDevice(0, error), nullptr);
  ASSERT_NE(ctl.ClaimDevice(1, error), nullptr);
  int closesAtRemoval = -1;
  events.onRemoval = [&](IHidDevice&) { closesAtRemoval = bus.closes; };
  bus.bus.Unplug(gen);
  ctl.Rescan();
  EXPECT_THAT(events.log, ElementsAre("+Selgen", "+Selmet", "-Selgen"));
  EXPECT_EQ(closesAtRemoval, 1) << "the gone device must already be closed when its removal is reported";
  EXPECT_EQ(bus.closes, 1) << "the meter that stays stays open";
}

// A meter whose reads answer with a short report or not at all.
class TShortMeter : public sim::IVirtualDevice {
 public:
  bool SendFeature(const uint8_t*, size_t) override { return true; }
  size_t ReadFeature(uint8_t*, size_t) override { return 0; }
  size_t ReadInputReport(uint8_t* buf, size_t len) override {
    if (fail) {
      std::memset(buf, 0xEE, len);  // scribbles, then reports failure
      return 0;
    }
    buf[1] = 7;
    return 2;
  }
  bool fail = false;
};

TEST_F(ControllerTest, AFailedReadLeavesTheBufferAsItWas) {
  auto meter = std::make_shared<TShortMeter>();
  bus.Plug(test::TDiscoveryFixture::Info("Selmet"), meter);
  ctl.Rescan();
  std::string error;
  IHidDevice* dev = ctl.ClaimDevice(0, error);
  ASSERT_NE(dev, nullptr);
  EXPECT_EQ(dev->InputReportLength(), 83u);
  uint8_t buf[83] = {};
  buf[5] = 0x33;
  EXPECT_EQ(dev->ReadInputReport(buf, sizeof buf), 2u) << "the bytes that arrived";
  EXPECT_EQ(buf[1], 7);
  EXPECT_EQ(buf[5], 0x33);  // a short answer keeps what it did not write
  meter->fail = true;
  EXPECT_EQ(dev->ReadInputReport(buf, sizeof buf), 0u);
  EXPECT_EQ(buf[1], 7);
  EXPECT_EQ(buf[2], 0);
}

}  // namespace
}  // namespace selvane
