// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/periodic_timer.h"

namespace selvane {

// Paces a periodic call with two threads that share due_ and busy_ under one mutex. The clock
// thread sets due_ and wakes the tick thread, which trades it for busy_ while the call runs. A
// period that finds either flag set calls the overrun, so at most one tick is ever waiting.
std::chrono::steady_clock::time_point NextTickDeadline(std::chrono::steady_clock::time_point due,
                                                       std::chrono::steady_clock::time_point now,
                                                       std::chrono::microseconds period) {
  if (period.count() <= 0) return now;
  if (now < due) return due + period;
  // The division truncates: with due 0, period 50 and now 120, 120 / 50 + 1 = 3 gives 150.
  return due + ((now - due) / period + 1) * period;
}

void TPeriodicTimer::Start(std::function<void()> tick, std::function<void()> overrun) {
  Stop();
  tick_ = std::move(tick);
  overrun_ = std::move(overrun);
  stopping_ = false;
  due_ = false;
  busy_ = false;
  ticker_ = std::thread([this] { RunTicks(); });
  clock_ = std::thread([this] { RunClock(); });
}

void TPeriodicTimer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so a thread between testing stopping_ and going to sleep cannot miss
    // the notify.
    stopping_ = true;
  }
  wakeClock_.notify_all();
  wakeTicker_.notify_all();
  if (clock_.joinable()) clock_.join();
  if (ticker_.joinable()) ticker_.join();
}

void TPeriodicTimer::RunClock() {
  using clock = std::chrono::steady_clock;
  auto next = clock::now() + period_;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (wakeClock_.wait_until(lock, next, [this] { return stopping_; })) return;
    if (busy_ || due_) {
      // Unlocked so that the tick thread can clear busy_ while the overrun runs.
      lock.unlock();
      if (overrun_) overrun_();
      lock.lock();
    } else {
      due_ = true;
      wakeTicker_.notify_one();
    }
    next = NextTickDeadline(next, clock::now(), period_);
  }
}

void TPeriodicTimer::RunTicks() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wakeTicker_.wait(lock, [this] { return due_ || stopping_; });
    if (stopping_) return;
    due_ = false;
    busy_ = true;
    lock.unlock();
    tick_();
    lock.lock();
    busy_ = false;
  }
}

}  // namespace selvane
