// The real timer thread ticking on the virtual instruments while the window
// thread unplugs and re-plugs them. Also run under ThreadSanitizer.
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

TEST(ThreadedBench, InstrumentsComeAndGoWhileTheTimerTicks) {
  test::TRecordingDialogs dialogs;
  ReadConfigText("", dialogs);
  test::TQueuedWindow window;
  TPeriodicTimer timer(1ms);
  TVirtualBench bench;
  THidController ctl(bench.Bus());
  TMainForm form(dialogs, window, timer);
  window.onRefresh = [&] { form.RefreshScreen(); };
  form.AttachSelvaneCtl(&ctl);
  form.FormCreate(709, 369);
  bench.PlugGenerator();
  bench.PlugMeter();
  ctl.Rescan();
  ASSERT_TRUE(form.Engine.SelgenPresent && form.Engine.SelmetPresent);
  form.Click(form.RunBtn);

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
          // went on sending until the removal was handled.
          EXPECT_EQ(gen.State().words, wordsAtUnplug) << "cycle " << i;
          bench.PlugGenerator();
          ++replugs;
        }
        break;
      case 1:
        if (bench.MeterPlugged()) {
          bench.UnplugMeter();
          reportsAtUnplug = meter.ReportsRead();
        } else {
          EXPECT_EQ(meter.ReportsRead(), reportsAtUnplug) << "cycle " << i;
          bench.PlugMeter();
          ++replugs;
        }
        break;
      case 2:  // the window hears of the change some moments later
        ctl.Rescan();
        EXPECT_EQ(form.Engine.SelgenPresent.load(), bench.GeneratorPlugged());
        EXPECT_EQ(form.Engine.SelmetPresent.load(), bench.MeterPlugged());
        break;
      case 3:
        if (!form.RunBtn.IsDown()) form.Click(form.RunBtn);
        break;
      case 4:
        bench.SetDevice(dut[rng() % dut.size()]);
        bench.SetProbe(rng() % 2);
        break;
      default:
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
        break;
    }
    window.Drain();
  }
  form.FormClose([&] { window.Drain(); });
  form.FormDestroy();
  form.AttachSelvaneCtl(nullptr);
  EXPECT_GT(replugs, 200);
  EXPECT_GT(meter.ReportsRead(), 0u);  // the timer did reach the claimed meter
}

}  // namespace
}  // namespace selvane::sim
