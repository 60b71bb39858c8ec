// SPDX-License-Identifier: GPL-3.0-or-later
// The timer's schedule after each call: on its grid, late calls skip what
// they missed.
#include <gtest/gtest.h>

#include "engine/periodic_timer.h"

namespace selvane {
namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// Each case gives NextTickDeadline the due time, the moment the call returned and a 50 ms period.
// A return at 180 ms has passed the points at 50, 100 and 150 ms, so the deadline is 200 ms. A
// return at exactly 50 ms gives 100 ms, since the deadline must lie strictly after it.
TEST(PeriodicTimer, NextDeadlineIsTheFirstGridPointAfterTheCallReturned) {
  // A fixed instant, so the result never depends on the real clock.
  const TClock::time_point due = TClock::time_point{} + 1000s;
  struct Case {
    const char* name;
    std::chrono::microseconds returnedAfterDue;
    std::chrono::microseconds next;  // after due
  };
  const Case cases[] = {
      {"a short call: the next period", 200us, 50ms},
      {"a call that ends just before the next point", 49999us, 50ms},
      {"ending right on a grid point skips it", 50ms, 100ms},
      {"a 180 ms call: the missed points are skipped, no burst", 180ms, 200ms},
      {"a stall of four periods", 201ms, 250ms},
      {"a long stall (a suspended machine)", 3600s + 7ms, 3600s + 50ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TClock::time_point next = NextTickDeadline(due, due + c.returnedAfterDue, 50ms);
    EXPECT_EQ(next - due, c.next);
    EXPECT_GT(next, due + c.returnedAfterDue);
  }
}

}  // namespace
}  // namespace selvane
