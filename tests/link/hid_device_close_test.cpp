// SPDX-License-Identifier: GPL-3.0-or-later
// A device's removal while a transfer is under way on it, on another
// thread: the removal returns at once, the transfer counts as failed, and
// the handle is freed only once no transfer uses it. Also run under
// ThreadSanitizer.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "link/hid_device.h"

namespace selvane {
namespace {

using namespace std::chrono_literals;

// A bus of one device whose report read stands until the test lets it go.
class TGatedBus : public IHidBus {
 public:
  class TTransport : public IHidTransport {
   public:
    explicit TTransport(TGatedBus& bus) : bus_(bus) {}
    ~TTransport() override {
      std::lock_guard lock(bus_.m);
      bus_.freed = true;
      bus_.freedDuringRead = bus_.reading;
    }
    bool SendFeature(const uint8_t*, size_t) override { return true; }
    size_t ReadFeature(uint8_t*, size_t len) override { return len; }
    size_t ReadInputReport(uint8_t* buf, size_t len) override {
      std::unique_lock lock(bus_.m);
      bus_.reading = true;
      bus_.cv.notify_all();
      bus_.cv.wait_for(lock, 30s, [this] { return bus_.release; });
      bus_.reading = false;
      buf[1] = 42;
      return len;
    }

   private:
    TGatedBus& bus_;
  };
  std::vector<THidDeviceInfo> List() override { return {}; }
  std::unique_ptr<IHidTransport> Open(const THidDeviceInfo&, std::string&) override {
    return std::make_unique<TTransport>(*this);
  }

  std::mutex m;
  std::condition_variable cv;
  bool reading = false, release = false, freed = false, freedDuringRead = false;
};

TEST(HidDeviceClose, ARemovalNeverWaitsForATransferUnderWay) {
  TGatedBus bus;
  THidDeviceInfo info;
  info.inputReportLength = 83;
  THidDevice dev(bus, info);
  std::string error;
  ASSERT_TRUE(dev.Open(error));

  uint8_t buf[83] = {};
  std::atomic<size_t> arrived{1};
  std::thread reader([&] { arrived = dev.ReadInputReport(buf, sizeof buf); });
  {
    std::unique_lock lock(bus.m);
    ASSERT_TRUE(bus.cv.wait_for(lock, 30s, [&] { return bus.reading; }));
  }
  auto closed = std::async(std::launch::async, [&] { dev.Close(); });
  const bool returned = closed.wait_for(10s) == std::future_status::ready;
  EXPECT_TRUE(returned) << "the removal waited for the read";
  {
    std::lock_guard lock(bus.m);
    EXPECT_FALSE(bus.freed) << "the handle was freed under the read";
    bus.release = true;
  }
  bus.cv.notify_all();
  reader.join();
  closed.wait();
  EXPECT_EQ(arrived, 0u) << "a read that outlived its device counts as failed";
  EXPECT_EQ(buf[1], 0) << "and leaves the buffer as it was";
  EXPECT_FALSE(dev.SendWord(1)) << "nothing runs on a closed device";
  std::lock_guard lock(bus.m);
  EXPECT_TRUE(bus.freed) << "the last transfer frees the handle";
  EXPECT_FALSE(bus.freedDuringRead);
}

}  // namespace
}  // namespace selvane
