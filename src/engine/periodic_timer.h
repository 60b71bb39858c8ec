// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's 50 ms clock: a clock thread that keeps a fixed schedule
// (deadline-based, so it does not drift) and a tick thread that runs one
// call at a time. A period that finds the last call still running (a
// transfer that takes its time) calls the overrun instead, on the clock
// thread, so whatever must go on at every period goes on.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace selvane {

// The deadline after a call that was due at `due` and has returned at `now`:
// the first point of the grid due + k * period strictly after now. A late
// call thus skips the periods it missed instead of catching up with a burst
// of calls back to back (a sweep point needs its full period to settle), and
// the grid itself never moves.
std::chrono::steady_clock::time_point NextTickDeadline(std::chrono::steady_clock::time_point due,
                                                       std::chrono::steady_clock::time_point now,
                                                       std::chrono::microseconds period);

class ITimer {
 public:
  virtual ~ITimer() = default;
  // Starts calling `tick` periodically on another thread, one call at a
  // time; each period that finds a call still running calls `overrun`
  // instead (on a thread that is not the tick's; it must not block).
  virtual void Start(std::function<void()> tick, std::function<void()> overrun) = 0;
  // Stops and waits for a call under way; no call comes after it returns.
  virtual void Stop() = 0;
};

class TPeriodicTimer final : public ITimer {
 public:
  explicit TPeriodicTimer(std::chrono::microseconds period = std::chrono::milliseconds(50)) : period_(period) {}
  ~TPeriodicTimer() override { Stop(); }
  void Start(std::function<void()> tick, std::function<void()> overrun) override;
  void Stop() override;

 private:
  void RunClock();
  void RunTicks();

  std::chrono::microseconds period_;
  std::function<void()> tick_, overrun_;
  std::thread clock_, ticker_;
  std::mutex mutex_;
  std::condition_variable wakeClock_, wakeTicker_;
  bool stopping_ = false;  // under mutex_
  bool due_ = false;       // under mutex_: a call is due and has not begun
  bool busy_ = false;      // under mutex_: a call is running
};

}  // namespace selvane
