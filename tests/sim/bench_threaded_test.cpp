// SPDX-License-Identifier: GPL-3.0-or-later
// The real timer thread ticking on the virtual instruments while the window
// thread unplugs and re-plugs them. Also run under ThreadSanitizer.
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "engine/periodic_timer.h"
#include "link/hid_controller.h"
#include "sim/virtual_bench.h"
#include "support/form_fixture.h"

namespace selvane::sim {
namespace {

using namespace std::chrono_literals;

// The analyzer on the virtual bench with both instruments claimed, its real
// timer ticking at `period`, and Run pressed; the test is the window thread.
struct TTimedBench {
  explicit TTimedBench(std::chrono::microseconds period) : timer(period) {
    ReadConfigText("", dialogs);
    window.onRefresh = [this] { form.RefreshScreen(); };
    form.AttachSelvaneCtl(&ctl);
    form.FormCreate(709, 369);
    bench.PlugGenerator();
    bench.PlugMeter();
    ctl.Rescan();
    form.Click(form.RunBtn);
  }
  ~TTimedBench() {
    form.FormClose([this] { window.Drain(); });
    form.FormDestroy();
    form.AttachSelvaneCtl(nullptr);
  }

  test::TRecordingDialogs dialogs;
  test::TQueuedWindow window;
  TPeriodicTimer timer;
  TVirtualBench bench;
  THidController ctl{bench.Bus()};
  TMainForm form{dialogs, window, timer};
};

TEST(ThreadedBench, InstrumentsComeAndGoWhileTheTimerTicks) {
  TTimedBench b(1ms);
  TVirtualBench& bench = b.bench;
  THidController& ctl = b.ctl;
  TMainForm& form = b.form;
  test::TQueuedWindow& window = b.window;
  ASSERT_TRUE(form.Engine.Selgen.Present() && form.Engine.Selmet.Present());

  TVirtualGenerator& gen = bench.Generator();
  TVirtualMeter& meter = bench.Meter();
  uint64_t wordsAtUnplug = 0, reportsAtUnplug = 0;
  int replugs = 0;
  std::mt19937 rng(2024);
  const auto dut = StandardDevices();
  for (int i = 0; i < 1500; ++i) {
    switch (rng() % 6) {
      case 0:
        if (bench.GeneratorPlugged()) {
          bench.UnplugGenerator();
          wordsAtUnplug = gen.State().words;
        } else {
          // Nothing got through to the unplugged generator, though the timer
          // went on sending until the removal was handled; the unplug does not
          // wait for a transfer, so the one under way at that moment may land.
          EXPECT_LE(gen.State().words, wordsAtUnplug + 1) << "cycle " << i;
          bench.PlugGenerator();
          ++replugs;
        }
        break;
      case 1:
        if (bench.MeterPlugged()) {
          bench.UnplugMeter();
          reportsAtUnplug = meter.ReportsRead();
        } else {
          EXPECT_LE(meter.ReportsRead(), reportsAtUnplug + 1) << "cycle " << i;
          bench.PlugMeter();
          ++replugs;
        }
        break;
      case 2:  // the window hears of the change some moments later
        ctl.Rescan();
        EXPECT_EQ(form.Engine.Selgen.Present(), bench.GeneratorPlugged());
        EXPECT_EQ(form.Engine.Selmet.Present(), bench.MeterPlugged());
        break;
      case 3:
        if (!form.RunBtn.IsDown()) form.Click(form.RunBtn);
        break;
      case 4:
        bench.SetDevice(dut[rng() % dut.size()]);
        bench.SetProbe(rng() % 2);
        break;
      default: std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000)); break;
    }
    window.Drain();
  }
  EXPECT_GT(replugs, 200);
  EXPECT_GT(meter.ReportsRead(), 0u);  // the timer did reach the claimed meter
}

// A meter that stops answering for 2 s in the middle of a sweep: every
// handler returns at once (its own unplug too), the window keeps its refresh, and the sweep goes
// on once the meter answers again.
TEST(ThreadedBench, AMeterThatStopsAnsweringHoldsUpNoHandler) {
  TTimedBench b(10ms);
  ASSERT_EQ(b.form.RunBtn.Caption, "Run");
  ASSERT_TRUE(test::DrainUntil(b.window, [&] { return b.form.Engine.PointIndex > 5; }));

  TVirtualMeter& meter = b.bench.Meter();
  meter.SetAnswerDelay(2000ms);
  ASSERT_TRUE(test::DrainUntil(b.window, [&] { return meter.ReadsWaiting() == 1; }));
  meter.SetAnswerDelay(0ms);  // the next read answers at once
  const int refreshesBefore = b.window.refreshes.load();

  using clock = std::chrono::steady_clock;
  clock::duration worst{};
  const char* worstName = "";
  auto timed = [&](const char* name, const std::function<void()>& handler) {
    const auto t0 = clock::now();
    handler();
    const auto took = clock::now() - t0;
    if (took > worst) {
      worst = took;
      worstName = name;
    }
  };
  b.dialogs.inputs.push_back("1000");
  timed("sweep time slider press", [&] { b.form.SwGaugeBarMouseDown(true); });
  timed("sweep time slider release", [&] {
    b.form.SwGaugeBar.SetPosition(2);
    b.form.SwGaugeBarMouseUp(true);
  });
  timed("start frequency entry", [&] { b.form.FSetBtnClick(1); });
  timed("Run released", [&] { b.form.Click(b.form.RunBtn); });
  timed("Run pressed", [&] { b.form.Click(b.form.RunBtn); });
  timed("generator unplugged", [&] {
    b.bench.UnplugGenerator();
    b.ctl.Rescan();
  });
  timed("generator plugged in", [&] {
    b.bench.PlugGenerator();
    b.ctl.Rescan();
  });
  timed("Run pressed after the plug", [&] { b.form.Click(b.form.RunBtn); });
  timed("meter unplugged", [&] {
    b.bench.UnplugMeter();
    b.ctl.Rescan();
  });
  EXPECT_EQ(meter.ReadsWaiting(), 1) << "the handlers ran while the meter was silent";
  std::printf("worst handler time with the meter silent: %.3f ms (%s)\n",
              std::chrono::duration<double, std::milli>(worst).count(), worstName);
  EXPECT_LT(worst, 10ms) << worstName;

  ASSERT_TRUE(test::DrainUntil(b.window, [&] {
    return b.window.refreshes >= refreshesBefore + 20 || meter.ReadsWaiting() == 0;
  }));
  EXPECT_EQ(meter.ReadsWaiting(), 1) << "20 refreshes came while the meter was silent";

  ASSERT_TRUE(test::DrainUntil(b.window, [&] { return meter.ReadsWaiting() == 0; }));
  // The read the unplug overtook came back failed; the unplug stopped the
  // run, and a run on the meter plugged in again sweeps.
  EXPECT_FALSE(b.form.RunBtn.IsDown());
  b.bench.PlugMeter();
  b.ctl.Rescan();
  b.form.Click(b.form.RunBtn);
  const int32_t resumedAt = b.form.Engine.PointIndex;
  EXPECT_TRUE(test::DrainUntil(b.window, [&] { return b.form.Engine.PointIndex > resumedAt + 5; }))
      << "the sweep goes on once the meter answers";
  EXPECT_TRUE(b.form.RunBtn.IsDown());
}

}  // namespace
}  // namespace selvane::sim
