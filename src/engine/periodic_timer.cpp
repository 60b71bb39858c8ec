#include "engine/periodic_timer.h"

namespace selvane {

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
    next += period_;
    // After a stall of more than a few periods (a suspended machine), pick the
    // schedule up from now instead of firing a burst of late ticks.
    const auto now = clock::now();
    if (now - next > 4 * period_) next = now + period_;
  }
}

}  // namespace selvane
