// SPDX-License-Identifier: GPL-3.0-or-later
// The real timer thread against the window thread. Also run under
// ThreadSanitizer.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <functional>
#include <random>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "engine/cal_lookup.h"
#include "engine/periodic_timer.h"
#include "support/bounded_wait.h"
#include "support/form_fixture.h"

namespace selvane {
namespace {

using namespace std::chrono_literals;

TEST(PeriodicTimer, TicksElsewhereOneAtATimeAndStopForGood) {
  TPeriodicTimer timer(2ms);
  std::atomic<int> ticks{0}, inFlight{0}, overlaps{0};
  std::atomic<bool> onCaller{false};
  const auto caller = std::this_thread::get_id();
  timer.Start(
      [&] {
        if (inFlight.fetch_add(1) != 0) ++overlaps;
        if (std::this_thread::get_id() == caller) onCaller = true;
        if (ticks.fetch_add(1) % 3 == 0) std::this_thread::sleep_for(3ms);  // a long tick now and then
        inFlight.fetch_sub(1);
      },
      [] {});
  while (ticks < 30) std::this_thread::sleep_for(1ms);
  timer.Stop();
  const int atStop = ticks;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ticks, atStop);
  EXPECT_EQ(overlaps, 0);
  EXPECT_FALSE(onCaller);
}

// A tick that takes many periods: each period it spans calls the overrun,
// on a thread that is not the tick's, and starts no second tick.
TEST(PeriodicTimer, PeriodsThatFindATickRunningCallTheOverrun) {
  TPeriodicTimer timer(1ms);
  std::mutex m;
  std::condition_variable cv;
  int overruns = 0, ticks = 0, ticksAtFifth = 0;
  bool overrunOnTickThread = false;
  std::thread::id tickThread;
  timer.Start(
      [&] {
        std::unique_lock lock(m);
        tickThread = std::this_thread::get_id();
        if (++ticks == 1) {
          // The first tick stands until five periods have found it running.
          cv.wait_for(lock, 30s, [&] { return overruns >= 5; });
        }
      },
      [&] {
        std::lock_guard lock(m);
        ++overruns;
        if (std::this_thread::get_id() == tickThread) overrunOnTickThread = true;
        if (overruns == 5) ticksAtFifth = ticks;
        cv.notify_all();
      });
  {
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 30s, [&] { return overruns >= 5; }));
  }
  timer.Stop();
  EXPECT_FALSE(overrunOnTickThread);
  // The first tick counts as running from its hand-over: on a slow machine
  // its thread may not have reached the callback when the periods find it.
  EXPECT_LE(ticksAtFifth, 1) << "no second tick while the first ran";
}

TEST(ThreadedEngine, HandlersAgainstTheRealTimer) {
  test::TRecordingDialogs dialogs;
  ReadConfigText("", dialogs);
  test::TQueuedWindow window;
  TPeriodicTimer timer(1ms);
  TMainForm form(dialogs, window, timer);
  window.onRefresh = [&] { form.RefreshScreen(); };
  form.FormCreate(709, 369);

  std::mt19937 rng(12345);
  TSpeedButton* buttons[] = {&form.RunBtn,    &form.AutoSweepBtn, &form.SingleSweepBtn, &form.PauseBtn,
                             &form.SwRstBtn,  &form.ProbeBtn,     &form.CompSetBtn,     &form.CompOnBtn,
                             &form.OvrSetBtn, &form.OvrOnBtn,     &form.IndBVBtn,       &form.InVrmsBtn};
  const char* entries[] = {"100", "1e6", "abc", "15000000", "20"};
  for (int i = 0; i < 1500; ++i) {
    switch (rng() % 6) {
      case 0:
      case 1: form.Click(*buttons[rng() % std::size(buttons)]); break;
      case 2:
        dialogs.inputs.push_back(entries[rng() % std::size(entries)]);
        form.FSetBtnClick(1 + static_cast<int>(rng() % 2));
        break;
      case 3:
        form.SwGaugeBarMouseDown(true);
        form.SwGaugeBar.SetPosition(1 + static_cast<int>(rng() % 3));
        form.SwGaugeBarMouseUp(true);
        break;
      case 4: form.SineGaugeBar.SetPosition(static_cast<int>(rng() % 256)); break;
      default: std::this_thread::sleep_for(std::chrono::microseconds(rng() % 500)); break;
    }
    window.Drain();
  }
  form.FormClose([&] { window.Drain(); });
  form.FormDestroy();
  EXPECT_GT(window.refreshes, 10);
}

// A form whose ticks the test runs on a thread of its own, as fast as they go.
struct TTickThreadFixture {
  TTickThreadFixture() {
    test::TRecordingDialogs quiet;
    ReadConfigText("", quiet);
    // A window that keeps up runs one refresh per tick; behind a burst of
    // ticks, only the newest one does its work (a refresh looks at the
    // whole trace), so the window catches up as a real one would.
    window.onRefresh = [this] {
      if (refreshed.fetch_add(1) + 1 >= ticksEnded.load()) form.RefreshScreen();
    };
    form.FormCreate(709, 369);
    form.Click(form.RunBtn);  // Demo, Auto
  }
  // Runs `beforeTick` then one tick, over and over, until Stop. Back to back,
  // the ticks sample the shared state as densely as they can; with `paced`,
  // a pause of some tens of microseconds between ticks still gives far more
  // ticks than the window's actions, yet mostly none under way when a
  // holder comes, so a hold rarely has a tick to wait for (that wait is the
  // engine's own, and on a loaded machine each of its turns can cost a
  // whole time slice). Either way the ticks stay at most kAhead refreshes
  // ahead of the window's drains, as a real timer never outruns the window:
  // unchecked, they post millions while the window waits, and the drains
  // that follow take seconds.
  void StartTicks(std::function<void()> beforeTick, bool paced = false) {
    ticks = std::thread([this, beforeTick, paced] {
      constexpr int64_t kAhead = 1000;
      while (!stop) {
        if (ticksEnded.load() - refreshed.load() > kAhead) {
          std::this_thread::sleep_for(std::chrono::microseconds(20));
          continue;
        }
        beforeTick();
        form.Engine.TimerProc();
        ticksEnded.fetch_add(1);
        if (paced) std::this_thread::sleep_for(std::chrono::microseconds(20));
      }
    });
  }
  // Window thread: until `done` holds (false after a limit no working wait
  // comes near), running what the ticks post meanwhile, as the window does.
  bool WaitUntil(const std::function<bool()>& done) {
    return test::WaitUntil([&] {
      window.Drain();
      return done();
    });
  }
  // Until `n` more ticks have ended.
  bool WaitForTicks(int n) {
    const int64_t target = ticksEnded.load() + n;
    return WaitUntil([&] { return ticksEnded.load() >= target; });
  }
  void Stop() {
    stop = true;
    if (ticks.joinable()) ticks.join();
    window.Drain();
  }
  ~TTickThreadFixture() {
    Stop();
    form.FormClose([this] { window.Drain(); });
    form.FormDestroy();
  }

  test::TRecordingDialogs dialogs;
  test::TQueuedWindow window;
  test::TManualTimer timer;  // never fired: the thread below ticks
  TMainForm form{dialogs, window, timer};
  TEngine& engine = form.Engine;
  std::atomic<bool> stop{false};
  std::thread ticks;
  std::atomic<int64_t> ticksEnded{0};
  std::atomic<int64_t> refreshed{0};  // refreshes the window has run
};

// Every tick restarts the sweep (ResetSweep on the timer thread) while the
// window thread holds the engine again and again, plainly and through the
// compensation switch. A hold must stay up for as long as its holder works,
// and nothing may be left holding afterwards.
TEST(ThreadedEngine, HoldsSurviveTheTicksOwnRestarts) {
  TTickThreadFixture f;
  f.form.SwGaugeBar.SetPosition(100);  // long restarts: each empties 2001 points
  f.StartTicks(
      [&] {
        f.engine.SettleCount = 0;
        f.engine.SweepRestart = true;
      },
      true);
  int droppedWhileHeld = 0;
  for (int i = 0; i < 10000; ++i) {
    if (i % 2 == 0) {
      TEngine::THold hold(f.engine);
      // Ticks that start and end while the hold is up must leave it up. One
      // hold in ten waits for such a tick, so at least 500 are seen; the
      // others take the ticks that happen to fall into them, and cost no
      // turn of the scheduler on a loaded machine.
      if (i % 20 == 0) {
        ASSERT_TRUE(f.WaitForTicks(2));
      }
      if (!f.engine.EngineHold) ++droppedWhileHeld;
      f.engine.AllocTrace();  // replaces the buffers the restarting tick fills
    } else {
      f.form.CompOnBtn.Down = !f.form.CompOnBtn.IsDown();
      f.form.CompOnBtnClick();
    }
    f.window.Drain();
  }
  f.Stop();
  EXPECT_EQ(droppedWhileHeld, 0);
  EXPECT_FALSE(f.engine.EngineHold) << "a hold left up freezes the sweep for good";
  f.engine.SettleCount = 0;
  f.engine.SweepRestart = true;
  f.engine.TimerProc();
  EXPECT_FALSE(f.engine.SweepRestart) << "the next tick serves a restart";
}

// Valid range entries during a run, against ticks that are ready to restart
// at once: whichever tick serves the restart must find the trace marked
// invalid and empty it. Only the tick thread serves restarts, so it checks,
// right before each tick, that a pending restart never sits on a trace that
// is still marked valid.
TEST(ThreadedEngine, RangeEntryRestartsOnAnEmptiedTrace) {
  TTickThreadFixture f;
  f.form.SwGaugeBar.SetPosition(100);  // a long trace that no burst of ticks fills
  std::atomic<bool> armed{false};
  std::atomic<int> restartOnValidTrace{0};
  f.StartTicks([&] {
    if (armed && f.engine.SweepRestart && !f.engine.TraceInvalid) ++restartOnValidTrace;
  });
  // The slider change above asked for a restart on a fresh trace; the check
  // starts once a tick has served it.
  ASSERT_TRUE(f.WaitUntil([&] { return !f.engine.SweepRestart; }));
  armed = true;
  constexpr int32_t kOld = 1234567;
  int kept = 0;
  for (int i = 0; i < 1000; ++i) {
    {
      // As after a complete sweep: a valid trace that the next restart keeps.
      TEngine::THold hold(f.engine);
      f.engine.TraceBuf->Fill(kOld);
      f.engine.TraceInvalid = false;
      f.engine.SettleCount = 0;
    }
    f.dialogs.inputs.push_back(i % 2 ? "100" : "200");
    f.form.FSetBtnClick(1);
    ASSERT_TRUE(f.WaitUntil([&] { return !f.engine.SweepRestart; })) << "no tick served the restart";
    TEngine::THold hold(f.engine);
    kept += f.engine.TraceBuf->Get(LengthOf(f.engine.TraceBuf) - 1) == kOld;
    f.window.Drain();
  }
  f.Stop();
  EXPECT_EQ(kept, 0) << "restarts that kept the old trace";
  EXPECT_EQ(restartOnValidTrace, 0);
}

// A table replaced while the tick looks up a reading: each lookup comes from
// one table whole, old or new, never a gain of one and an offset of another
// or entries of both.
TEST(ThreadedCalibration, ALookupReadsOneTableWhole) {
  TCalibration cal;
  cal.ComputeCalPos();
  CalTable tables[2];
  for (int k = 0; k < kCalPoints; ++k) {
    tables[0][k] = {0.04f + 0.001f * k, -100.0f - k};
    tables[1][k] = {0.05f - 0.001f * k, -90.0f + k};
  }
  // Between two calibration points, so three entries are interpolated.
  const double position = (cal.CalPos[6] + cal.CalPos[7]) / 2;
  CalEntry whole[2];
  for (int t = 0; t < 2; ++t) {
    cal.StoreCalTable(tables[t], false);
    whole[t] = cal.CalLookup(false, false, position);
  }
  ASSERT_NE(whole[0], whole[1]);
  constexpr int kLookups = 1000000;
  std::atomic<bool> started{false}, done{false};
  std::thread writer([&] {
    for (int i = 0; !done; ++i) {
      cal.StoreCalTable(tables[i % 2], false);
      started = true;
    }
  });
  ASSERT_TRUE(test::WaitUntil([&] { return started.load(); }));
  int mixed = 0;
  for (int i = 0; i < kLookups; ++i) {
    const CalEntry e = cal.CalLookup(false, false, position);
    if (e != whole[0] && e != whole[1]) ++mixed;
  }
  done = true;
  writer.join();
  EXPECT_EQ(mixed, 0);
}

}  // namespace
}  // namespace selvane
