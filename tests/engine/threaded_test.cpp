// The real timer thread against the window thread. Also run under
// ThreadSanitizer.
#include <atomic>
#include <random>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "engine/periodic_timer.h"
#include "support/form_fixture.h"

namespace selvane {
namespace {

using namespace std::chrono_literals;

TEST(PeriodicTimer, TicksElsewhereOneAtATimeAndStopForGood) {
  TPeriodicTimer timer(2ms);
  std::atomic<int> ticks{0}, inFlight{0}, overlaps{0};
  std::atomic<bool> onCaller{false};
  const auto caller = std::this_thread::get_id();
  timer.Start([&] {
    if (inFlight.fetch_add(1) != 0) ++overlaps;
    if (std::this_thread::get_id() == caller) onCaller = true;
    if (ticks.fetch_add(1) % 3 == 0) std::this_thread::sleep_for(3ms);  // a long tick now and then
    inFlight.fetch_sub(1);
  });
  while (ticks < 30) std::this_thread::sleep_for(1ms);
  timer.Stop();
  const int atStop = ticks;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(ticks, atStop);
  EXPECT_EQ(overlaps, 0);
  EXPECT_FALSE(onCaller);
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
      case 1:
        form.Click(*buttons[rng() % std::size(buttons)]);
        break;
      case 2:
        dialogs.inputs.push_back(entries[rng() % std::size(entries)]);
        form.FSetBtnClick(1 + static_cast<int>(rng() % 2));
        break;
      case 3:
        form.SwGaugeBarMouseDown(true);
        form.SwGaugeBar.SetPosition(1 + static_cast<int>(rng() % 3));
        form.SwGaugeBarMouseUp(true);
        break;
      case 4:
        form.SineGaugeBar.SetPosition(static_cast<int>(rng() % 256));
        break;
      default:
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 500));
        break;
    }
    window.Drain();
  }
  form.FormClose([&] { window.Drain(); });
  form.FormDestroy();
  EXPECT_GT(window.refreshes, 10);
}

}  // namespace
}  // namespace selvane
