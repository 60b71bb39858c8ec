// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_ports/wait_ms.h"

#include <gtest/gtest.h>

namespace selvane {
namespace {

// Virtual time: every pass of the message pump takes `stepMs`.
class VirtualTime : public IWaitEnv {
 public:
  explicit VirtualTime(uint32_t start, uint32_t stepMs) : now(start), step(stepMs) {}
  uint32_t TickCount() override { return now; }
  void ProcessMessages() override {
    ++pumps;
    // Time moves only here, so the pump count shows how long WaitMs waited.
    now += step;
  }
  uint32_t now;
  uint32_t step;
  int pumps = 0;
};

class WaitMsTest : public ::testing::Test {
 protected:
  // Each environment is a local of its test, so the pointer must not stay installed.
  void TearDown() override { SetWaitEnv(nullptr); }
};

TEST_F(WaitMsTest, PumpsUntilTheTimeIsUp) {
  VirtualTime t(1000, 3);
  SetWaitEnv(&t);
  WaitMs(10);
  EXPECT_EQ(t.pumps, 4);  // 3, 6, 9, 12 ms
  EXPECT_EQ(t.now, 1012u);
}

TEST_F(WaitMsTest, ZeroAndNegativePumpOnce) {
  for (int32_t ms : {0, -5, INT32_MIN}) {
    VirtualTime t(0, 1);
    SetWaitEnv(&t);
    WaitMs(ms);
    EXPECT_EQ(t.pumps, 1) << ms;
  }
}

// The counter passes zero after 16 pumps; only an unsigned difference still counts 16 ms elapsed
// there.
TEST_F(WaitMsTest, CounterWrapNeitherEndsNorProlongsTheWait) {
  VirtualTime t(0xFFFFFFF0u, 1);
  SetWaitEnv(&t);
  WaitMs(100);
  EXPECT_EQ(t.pumps, 100);
  EXPECT_EQ(t.now, 0xFFFFFFF0u + 100u);
}

// 2047 passes of 2^20 ms fall short of INT32_MAX; the 2048th makes 2^31, which a signed elapsed
// time could not hold.
TEST_F(WaitMsTest, LongestWaitEnds) {
  VirtualTime t(5, 1u << 20);
  SetWaitEnv(&t);
  WaitMs(INT32_MAX);
  EXPECT_EQ(t.pumps, 2048);
}

}  // namespace
}  // namespace selvane
