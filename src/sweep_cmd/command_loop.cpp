// SPDX-License-Identifier: GPL-3.0-or-later
#include "sweep_cmd/command_loop.h"

namespace selvane {

void THeadlessLoop::PostRefresh() {
  PostCall([this] {
    if (onRefresh) onRefresh();
  });
}

void THeadlessLoop::PostCall(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
  }
  posted_.notify_one();
}

void THeadlessLoop::Step() {
  {
    std::unique_lock lock(mutex_);
    posted_.wait_for(lock, wait_, [this] { return !queue_.empty(); });
  }
  RunPending();
}

void THeadlessLoop::RunPending() {
  // Only what was there when the turn began: a call that posts again (or a
  // tick posting meanwhile) waits for the next turn, so a turn always ends.
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
  }
  for (auto& fn : batch) fn();
}

uint32_t THeadlessLoop::TickCount() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<uint32_t>(ms.count());
}

}  // namespace selvane
