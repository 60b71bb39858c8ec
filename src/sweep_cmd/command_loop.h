// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep command's main thread in the window thread's place: what the
// engine's timer thread posts is queued, and the main loop runs it. Posting
// is safe from any thread; Step and the wait environment run on the main
// thread only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "window_ports/wait_ms.h"
#include "window_ports/window_post.h"

namespace selvane {

class ICommandLoop : public IWindowPost {
 public:
  // One turn of the main loop: runs what has been posted. The program's loop
  // first waits a little for something to be posted (the ticks post every
  // 50 ms); a test's loop runs one engine tick in virtual time instead.
  virtual void Step() = 0;
  // Runs what has been posted so far without waiting.
  virtual void RunPending() = 0;
  // Runs on the main thread for every refresh the ticks post.
  std::function<void()> onRefresh;
};

class THeadlessLoop final : public ICommandLoop, public IWaitEnv {
 public:
  // `wait`: the longest a Step waits for a posting, so the main loop still
  // looks at its own conditions (an interrupt, the udev monitor) that often.
  explicit THeadlessLoop(std::chrono::milliseconds wait = std::chrono::milliseconds(60)) : wait_(wait) {}

  void PostRefresh() override;
  void PostCall(std::function<void()> fn) override;
  void Step() override;
  void RunPending() override;

  // WaitMs on the main thread (the meter's records are read between
  // postings): a steady millisecond counter, and the queue run once.
  uint32_t TickCount() override;
  void ProcessMessages() override { RunPending(); }

 private:
  std::chrono::milliseconds wait_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace selvane
