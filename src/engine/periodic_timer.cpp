#include "engine/periodic_timer.h"

namespace selvane {

std::chrono::steady_clock::time_point NextTickDeadline(std::chrono::steady_clock::time_point due,
                                                       std::chrono::steady_clock::time_point now,
                                                       std::chrono::microseconds period) {
  if (period.count() <= 0) return now;
  if (now < due) return due + period;
  return due + ((now - due) / period + 1) * period;
}

void TPeriodicTimer::Start(std::function<void()> tick) {
  Stop();
  tick_ = std::move(tick);
  stopping_ = false;
  thread_ = std::thread([this] { Run(); });
}

void TPeriodicTimer::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TPeriodicTimer::Run() {
  using clock = std::chrono::steady_clock;
  auto next = clock::now() + period_;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (wake_.wait_until(lock, next, [this] { return stopping_; })) return;
    lock.unlock();
    tick_();
    lock.lock();
    next = NextTickDeadline(next, clock::now(), period_);
  }
}

}  // namespace selvane
