// SPDX-License-Identifier: GPL-3.0-or-later
// 200 periods of the production 50 ms timer: mean period, worst lateness and
// the drift from the ideal schedule. Prints its figures; asserts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <vector>

#include "engine/periodic_timer.h"

// Collects the time of each tick under a mutex while the main thread polls for enough of them,
// then compares each tick with its ideal time.
int main() {
  using clock = std::chrono::steady_clock;
  constexpr int kPeriods = 200;
  std::vector<clock::time_point> at;
  at.reserve(kPeriods + 1);
  std::mutex m;
  selvane::TPeriodicTimer timer;
  const auto start = clock::now();
  timer.Start(
      [&] {
        std::lock_guard<std::mutex> lock(m);
        at.push_back(clock::now());
      },
      [] {});
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Taken after the sleep and released at the end of each pass, so ticks are not held up while
    // this thread sleeps.
    std::lock_guard<std::mutex> lock(m);
    if (at.size() >= kPeriods) break;
  }
  timer.Stop();
  // Starting from 0 means early ticks never count: if none is late, the result is 0.
  double worst = 0;
  for (int i = 0; i < kPeriods; ++i) {
    // The first tick is due one period after the start, so i = 0 gives 50 ms and i = 199 gives
    // 10000 ms.
    const double ideal = 50.0 * (i + 1);
    const double real = std::chrono::duration<double, std::milli>(at[i] - start).count();
    worst = std::max(worst, real - ideal);
  }
  // Ticks past kPeriods are ignored. A last tick at 10010 ms gives a mean of 50.05 ms and a drift
  // of 10 ms.
  const double last = std::chrono::duration<double, std::milli>(at[kPeriods - 1] - start).count();
  std::printf("periods: %d\nmean period: %.4f ms\nworst lateness: %.3f ms\ndrift after %d periods: %.3f ms\n", kPeriods,
              last / kPeriods, worst, kPeriods, last - 50.0 * kPeriods);
  return 0;
}
