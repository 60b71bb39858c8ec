// The engine's 50 ms clock: a thread of its own that calls back on a fixed
// schedule (deadline-based, so it does not drift), one call at a time.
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
  // Starts calling `tick` periodically on another thread.
  virtual void Start(std::function<void()> tick) = 0;
  // Stops and waits for a call under way; no call comes after it returns.
  virtual void Stop() = 0;
};

class TPeriodicTimer final : public ITimer {
 public:
  explicit TPeriodicTimer(std::chrono::microseconds period = std::chrono::milliseconds(50))
      : period_(period) {}
  ~TPeriodicTimer() override { Stop(); }
  void Start(std::function<void()> tick) override;
  void Stop() override;

 private:
  void Run();

  std::chrono::microseconds period_;
  std::function<void()> tick_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

}  // namespace selvane
