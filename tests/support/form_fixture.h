// SPDX-License-Identifier: GPL-3.0-or-later
// A main form driven in virtual time: the test is the window thread, fires
// the timer by hand and runs what the ticks posted after each tick.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "form/main_form.h"
#include "config/config_file.h"
#include "support/recording_dialogs.h"

namespace selvane::test {

class TQueuedWindow : public IWindowPost {
 public:
  void PostRefresh() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++refreshes;
      queue_.push_back([this] {
        if (onRefresh) onRefresh();
      });
    }
    posted_.notify_all();
  }
  void PostCall(std::function<void()> fn) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(fn));
    }
    posted_.notify_all();
  }
  // Waits until something is posted that no Drain has run yet, at most `limit`.
  void WaitForPost(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    posted_.wait_for(lock, limit, [this] { return !queue_.empty(); });
  }
  // Runs everything posted so far, in order, and what that posts in turn.
  // Taken in rounds, and a bounded number of them: a free-running tick
  // thread may post faster than a slow (sanitized) window drains, and a
  // drain that waited for an empty queue would then never end.
  void Drain() {
    for (int round = 0; round < 8; ++round) {
      std::deque<std::function<void()>> batch;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(queue_);
      }
      if (batch.empty()) return;
      for (auto& fn : batch) fn();
    }
  }
  std::function<void()> onRefresh;
  std::atomic<int> refreshes{0};

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
};

// The window thread of a threaded test: runs what is posted until `done`
// holds; false when 30 s passed first (a hang).
inline bool DrainUntil(TQueuedWindow& window, const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    window.WaitForPost(std::chrono::milliseconds(100));
    window.Drain();
  }
  return true;
}

class TManualTimer : public ITimer {
 public:
  void Start(std::function<void()> tick, std::function<void()> overrun) override {
    tick_ = std::move(tick);
    overrun_ = std::move(overrun);
    running = true;
  }
  void Stop() override { running = false; }
  void Fire() {
    if (running) tick_();
  }
  // A period that finds the tick still running; callable from any thread.
  void Overrun() {
    if (running) overrun_();
  }
  std::atomic<bool> running{false};

 private:
  std::function<void()> tick_, overrun_;
};

struct TFormFixture {
  TFormFixture() {
    TRecordingDialogs quiet;
    ReadConfigText("", quiet);  // default settings
    window.onRefresh = [this] { form.RefreshScreen(); };
    form.UseRecordTransfers(transfers);
    form.FormCreate(709, 369);
  }
  // One tick of 50 ms, then the window thread runs what it posted.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      timer.Fire();
      window.Drain();
    }
  }
  void Press(TSpeedButton& b) { form.Click(b); }

  TRecordingDialogs dialogs;
  TQueuedWindow window;
  TManualTimer timer;
  TCallerThreadTransfers transfers;
  TMainForm form{dialogs, window, timer};
  TEngine& engine = form.Engine;
  TFRAScreen& screen = *form.FRAScreen;
};

}  // namespace selvane::test
