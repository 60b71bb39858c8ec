// SPDX-License-Identifier: GPL-3.0-or-later
// Record transfers on their own thread against the real timer thread: no
// tick may read the meter while a record moves, and no window action waits
// for a record. Also run under ThreadSanitizer.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <type_traits>

#include <gtest/gtest.h>

#include "engine/periodic_timer.h"
#include "link/hid_controller.h"
#include "sim/virtual_bench.h"
#include "support/fake_record_meter.h"
#include "support/form_fixture.h"

namespace selvane {
namespace {

using namespace std::chrono_literals;

// What "at once" means for a handler: a transfer waited for would take
// seconds. ThreadSanitizer makes a thread's start and every lock several
// times slower, so its runs get more room.
#if defined(__SANITIZE_THREAD__)
constexpr auto kAtOnce = 50ms;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr auto kAtOnce = 50ms;
#else
constexpr auto kAtOnce = 10ms;
#endif
#else
constexpr auto kAtOnce = 10ms;
#endif

// Notes every overlap of an input report (the tick) with a record read or
// write (the transfers); each side dwells a little to widen the window.
class TOverlapMeter : public test::TFakeRecordMeter {
 public:
  size_t ReadInputReport(uint8_t* buf, size_t len) override {
    inTick = true;
    if (inRecord) ++overlaps;
    std::this_thread::sleep_for(50us);
    inTick = false;
    return TFakeRecordMeter::ReadInputReport(buf, len);
  }
  size_t ReadFeature(uint8_t* buf, size_t len) override {
    return Record([&] { return TFakeRecordMeter::ReadFeature(buf, len); });
  }
  bool SendFeature(const uint8_t* buf, size_t len) override {
    // The read request goes out before the tick hold; only writes count.
    if (len > 1 && buf[1] == 0) return TFakeRecordMeter::SendFeature(buf, len);
    return Record([&] { return TFakeRecordMeter::SendFeature(buf, len); });
  }
  std::atomic<bool> inTick{false}, inRecord{false};
  std::atomic<int> overlaps{0};

 private:
  template <class F>
  std::invoke_result_t<F> Record(F&& f) {
    inRecord = true;
    if (inTick) ++overlaps;
    std::this_thread::sleep_for(50us);
    const auto result = f();
    inRecord = false;
    return result;
  }
};

TEST(ThreadedTransfers, NoTickDuringTheRecords) {
  test::TRecordingDialogs dialogs;
  ReadConfigText("", dialogs);
  test::TQueuedWindow window;
  TPeriodicTimer timer(1ms);
  TMainForm form(dialogs, window, timer);
  window.onRefresh = [&] { form.RefreshScreen(); };
  TOverlapMeter meter;
  form.FormCreate(709, 369);
  form.Engine.Selmet.Claim(&meter);

  auto moved = [&] { return !form.MeterCal().Transferring(); };
  for (int i = 0; i < 20; ++i) {
    form.LoadCalibration();
    ASSERT_TRUE(test::DrainUntil(window, moved));
    if (i % 4 == 0) {
      form.MeterCal().CalX1Pending = true;
      form.MeterCal().CalX10Pending = i % 8 == 0;
      dialogs.answers.push_back(true);
      form.SaveCalibration();
      ASSERT_TRUE(test::DrainUntil(window, moved));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(300 * (i % 5)));
  }
  form.FormClose([&] { window.Drain(); });
  form.FormDestroy();
  EXPECT_EQ(meter.overlaps, 0);
  EXPECT_GT(meter.inputReads, 0);  // the ticks did run between the transfers
  EXPECT_EQ(dialogs.Texts().back(), "Done.");
}

// The analyzer with the virtual bench's generator claimed and its timer
// ticking every 10 ms; the test is the window thread.
struct TRecordBench {
  TRecordBench() {
    ReadConfigText("", dialogs);
    window.onRefresh = [this] { form.RefreshScreen(); };
    form.AttachSelvaneCtl(&ctl);
    form.FormCreate(709, 369);
    bench.PlugGenerator();
    ctl.Rescan();
  }
  ~TRecordBench() {
    bench.Meter().SetAnswerDelay(0ms);
    if (!closed) form.FormClose([this] { window.Drain(); });
    form.FormDestroy();
    form.AttachSelvaneCtl(nullptr);
  }
  // Runs `handler` and notes the longest any took.
  void Timed(const char* name, const std::function<void()>& handler) {
    const auto t0 = std::chrono::steady_clock::now();
    handler();
    const auto took = std::chrono::steady_clock::now() - t0;
    if (took > worst) {
      worst = took;
      worstName = name;
    }
  }
  bool Moved() { return !form.MeterCal().Transferring(); }
  // The bench's plug, and the window hearing of it at once.
  void PlugMeter() {
    bench.PlugMeter();
    ctl.Rescan();
  }
  void UnplugMeter() {
    bench.UnplugMeter();
    ctl.Rescan();
  }
  void UnplugGenerator() {
    bench.UnplugGenerator();
    ctl.Rescan();
  }
  // The meter plugged in and its records read.
  bool PlugMeterAndLoad() {
    PlugMeter();
    return test::DrainUntil(window, [this] { return Moved(); });
  }

  test::TRecordingDialogs dialogs;
  test::TQueuedWindow window;
  TPeriodicTimer timer{10ms};
  sim::TVirtualBench bench;
  THidController ctl{bench.Bus()};
  TMainForm form{dialogs, window, timer};
  std::chrono::steady_clock::duration worst{};
  const char* worstName = "";
  bool closed = false;
};

// A meter that answers its records only after 2 s: its plug-in, a save and
// every control return at once, the window keeps its refresh and says the
// records are moving, no tick runs meanwhile, and the records are applied
// once the meter answers.
TEST(ThreadedTransfers, AMeterSlowToAnswerItsRecordsHoldsUpNoHandler) {
  TRecordBench b;
  sim::TVirtualMeter& meter = b.bench.Meter();
  meter.SetAnswerDelay(2000ms);
  b.Timed("meter plugged in", [&] { b.PlugMeter(); });
  // The read request goes out before the tick hold; once the hold stands and
  // the tick it found under way has ended, a record is what waits.
  ASSERT_TRUE(test::DrainUntil(b.window, [&] {
    return b.form.Engine.EngineHold.TickHeld() && !b.form.Engine.TickRunning && meter.ReadsWaiting() == 1;
  }));
  meter.SetAnswerDelay(0ms);  // the records after the one waiting come at once
  ASSERT_TRUE(b.form.MeterCal().Transferring());
  b.form.UpdateStatusLine();
  EXPECT_NE(b.form.StatusLine.Text().find("Calibration: reading from the meter"), std::string::npos)
      << b.form.StatusLine.Text();

  const uint32_t sections = b.form.Engine.TicksEnded;
  const int refreshes = b.window.refreshes;
  b.dialogs.inputs.push_back("1000");
  b.Timed("Run pressed", [&] { b.form.Click(b.form.RunBtn); });
  b.Timed("start frequency entry", [&] { b.form.FSetBtnClick(1); });
  b.Timed("sweep time slider", [&] {
    b.form.SwGaugeBarMouseDown(true);
    b.form.SwGaugeBar.SetPosition(2);
    b.form.SwGaugeBarMouseUp(true);
  });
  b.Timed("Run released", [&] { b.form.Click(b.form.RunBtn); });
  b.Timed("Save calibration data", [&] { b.form.Savecalibrationdata1Click(); });
  EXPECT_EQ(meter.ReadsWaiting(), 1) << "the handlers ran while the record was waiting";
  ASSERT_TRUE(test::DrainUntil(b.window, [&] { return b.window.refreshes >= refreshes + 20 || b.Moved(); }));
  EXPECT_FALSE(b.Moved()) << "20 refreshes came while the record was waiting";
  EXPECT_EQ(b.form.Engine.TicksEnded, sections) << "a tick ran while the records moved";

  // The records arrive: the meter's tables are in use, and the save asked
  // for meanwhile asks now.
  b.dialogs.answers = {true};
  ASSERT_TRUE(test::DrainUntil(b.window, [&] { return b.Moved() && !b.dialogs.shown.empty(); }));
  EXPECT_TRUE(b.form.Compensationoff1.Enabled);
  EXPECT_FALSE(b.form.Compensationoff1.Checked);
  EXPECT_EQ(b.form.Engine.Cal.Entry(false, kBasicEntry).Gain, static_cast<float>(sim::TVirtualMeter::BasicGain()));
  ASSERT_TRUE(test::DrainUntil(b.window, [&] { return b.Moved() && b.dialogs.shown.size() >= 2; }));
  EXPECT_EQ(b.dialogs.Texts().back(), "Done.");
  EXPECT_TRUE(test::DrainUntil(b.window, [&] { return b.form.Engine.TicksEnded > sections; })) << "the ticks run again";

  // The same for a save: the window goes on while the meter is slow.
  meter.SetAnswerDelay(2000ms);
  b.dialogs.answers = {true};
  b.Timed("Save calibration data, the meter slow", [&] { b.form.Savecalibrationdata1Click(); });
  ASSERT_TRUE(test::DrainUntil(b.window, [&] { return meter.ReadsWaiting() == 1; }));
  meter.SetAnswerDelay(0ms);
  EXPECT_TRUE(b.form.MeterCal().Saving());
  b.Timed("Run pressed during the save", [&] { b.form.Click(b.form.RunBtn); });
  ASSERT_TRUE(test::DrainUntil(b.window, [&] { return b.Moved() && b.dialogs.shown.size() >= 4; }));
  EXPECT_EQ(b.dialogs.Texts().back(), "Done.");

  std::printf("worst handler time with the meter slow to answer its records: %.3f ms (%s)\n",
              std::chrono::duration<double, std::milli>(b.worst).count(), b.worstName);
  EXPECT_LT(b.worst, kAtOnce) << b.worstName;
}

// A save against a meter slow to answer: asked once whatever comes
// meanwhile, "&Calibration" out of reach while records move, and a close
// asked for during the save comes as soon as the save has ended, not after
// the reload that follows it.
TEST(ThreadedTransfers, ASaveIsAskedOnceAndAWaitingCloseComesAtItsEnd) {
  TRecordBench b;
  sim::TVirtualMeter& meter = b.bench.Meter();
  int closes = 0;
  b.form.OnCloseAgain = [&closes] { ++closes; };
  ASSERT_TRUE(b.PlugMeterAndLoad());
  EXPECT_TRUE(b.form.Calibration1.Enabled);

  // The meter comes again while the question stands: its load goes first,
  // and the Yes given stands for the save after it.
  meter.SetAnswerDelay(30ms);
  b.dialogs.answers = {true};
  b.dialogs.onAsk = [&] {
    b.dialogs.onAsk = nullptr;
    b.UnplugMeter();
    b.PlugMeter();
  };
  b.Timed("Save calibration data", [&] { b.form.Savecalibrationdata1Click(); });
  ASSERT_TRUE(b.form.MeterCal().Transferring());
  EXPECT_FALSE(b.form.MeterCal().Saving());  // the load first
  EXPECT_FALSE(b.form.Calibration1.Enabled);
  ASSERT_TRUE(test::DrainUntil(b.window, [&] { return b.form.MeterCal().Saving(); }));
  // Chosen again while it saves: the same save, not another question.
  b.Timed("Save calibration data during the save", [&] { b.form.Savecalibrationdata1Click(); });
  EXPECT_FALSE(b.form.CanClose());
  b.form.UpdateStatusLine();
  EXPECT_NE(b.form.StatusLine.Text().find("Calibration: writing to the meter, then closing"), std::string::npos)
      << b.form.StatusLine.Text();
  ASSERT_TRUE(test::DrainUntil(b.window, [&] { return closes > 0; }));
  EXPECT_TRUE(b.form.MeterCal().Transferring()) << "the close came only after the reload";
  EXPECT_TRUE(b.form.CanClose());
  EXPECT_EQ(b.dialogs.Texts(),
            (std::vector<std::string>{"Calibration and basic compensation data\r\nwill be overwritten, continue?",
                                      "Done."}));
  ASSERT_TRUE(test::DrainUntil(b.window, [&] { return b.Moved(); }));
  EXPECT_EQ(b.dialogs.shown.size(), 2u);
  EXPECT_TRUE(b.form.Calibration1.Enabled);

  // With the generator gone, the status line still says what the meter does.
  b.UnplugGenerator();
  b.form.LoadCalibration();
  b.form.UpdateStatusLine();
  EXPECT_EQ(b.form.StatusLine.Text().rfind("Demo: Selmet only  |  Calibration: reading from the meter  |  No probe", 0),
            0u)
      << b.form.StatusLine.Text();
  EXPECT_LT(b.worst, kAtOnce) << b.worstName;
}

// A meter plugged in again while a transfer's box stands is read then: the
// box's end leaves that load as it is, the records are read once, and one
// unplugged while "Done." stands brings no box of its own.
TEST(ThreadedTransfers, AMeterPluggedInWhileABoxStandsIsReadOnce) {
  TRecordBench b;
  sim::TVirtualMeter& meter = b.bench.Meter();
  ASSERT_TRUE(b.PlugMeterAndLoad());
  meter.SetAnswerDelay(20ms);
  auto replug = [&] {
    b.dialogs.onMessage = nullptr;
    b.UnplugMeter();
    b.PlugMeter();
  };

  // Behind the box of a save the meter took no record of.
  meter.Records().SetWritesFailAfter(0);
  CalTable fresh = b.form.Engine.Cal.Table(false);
  for (CalEntry& e : fresh) e.Offset += 0.5f;
  b.form.Engine.Cal.StoreCalTable(fresh, false, kAllCalEntries);
  b.form.MeterCal().CalX1Pending = true;
  b.dialogs.answers = {true};
  b.dialogs.onMessage = replug;
  b.form.Savecalibrationdata1Click();
  ASSERT_TRUE(test::DrainUntil(b.window, [&] { return b.dialogs.shown.size() >= 2; }));
  EXPECT_EQ(b.dialogs.shown[1].text.rfind("Error writing calibration data x1", 0), 0u)
      << ::testing::PrintToString(b.dialogs.Texts());
  EXPECT_TRUE(b.form.MeterCal().Transferring()) << "the load begun behind the box";
  EXPECT_FALSE(b.form.Calibration1.Enabled);
  ASSERT_TRUE(test::DrainUntil(b.window, [&] { return b.Moved(); }));

  // Behind "Done.": one read of the records, not two.
  meter.Records().SetWritesFailAfter(-1);
  const int requests = meter.Records().RequestsReceived();
  b.dialogs.answers = {true};
  b.dialogs.onMessage = replug;
  b.form.Savecalibrationdata1Click();
  ASSERT_TRUE(test::DrainUntil(b.window, [&] { return b.Moved() && b.dialogs.shown.size() >= 4; }));
  EXPECT_EQ(b.dialogs.Texts().back(), "Done.");
  // The save's read-back, the power-on at the plug and the load at the claim.
  EXPECT_EQ(meter.Records().RequestsReceived(), requests + 3);

  // Unplugged behind "Done.": read at its next claim, no box now.
  b.form.MeterCal().CalX1Pending = true;
  b.dialogs.answers = {true};
  b.dialogs.onMessage = [&] {
    b.dialogs.onMessage = nullptr;
    b.UnplugMeter();
  };
  b.form.Savecalibrationdata1Click();
  ASSERT_TRUE(test::DrainUntil(b.window, [&] { return b.Moved() && b.dialogs.shown.size() >= 6; }));
  EXPECT_EQ(b.dialogs.Texts().back(), "Done.");
  EXPECT_EQ(b.dialogs.shown.size(), 6u);
}

// Unplugged and plugged in again while its records are read: the records of
// the meter plugged in are the ones applied, and nothing is said of the
// read that its removal cut short.
TEST(ThreadedTransfers, AMeterPluggedInAgainDuringItsLoadIsReadAgain) {
  TRecordBench b;
  sim::TVirtualMeter& meter = b.bench.Meter();
  meter.SetAnswerDelay(500ms);
  b.PlugMeter();
  ASSERT_TRUE(test::DrainUntil(b.window, [&] { return meter.ReadsWaiting() == 1; }));
  meter.SetAnswerDelay(0ms);
  b.Timed("meter unplugged", [&] { b.UnplugMeter(); });
  b.Timed("meter plugged in", [&] { b.PlugMeter(); });
  ASSERT_TRUE(test::DrainUntil(b.window, [&] { return b.Moved(); }));
  EXPECT_TRUE(b.dialogs.shown.empty()) << b.dialogs.Texts().front();
  EXPECT_TRUE(b.form.Compensationoff1.Enabled);
  EXPECT_TRUE(b.form.Engine.Cal.Complete(false));
  EXPECT_LT(b.worst, kAtOnce) << b.worstName;
}

// Closing while a record waits: the window is not kept, and the close waits
// for the one record under way, not for the 27 after it.
TEST(ThreadedTransfers, ACloseDuringALoadWaitsForOneRecordAtMost) {
  TRecordBench b;
  sim::TVirtualMeter& meter = b.bench.Meter();
  ASSERT_TRUE(b.PlugMeterAndLoad());
  meter.SetAnswerDelay(300ms);  // 29 transfers: 8.7 s
  b.form.LoadCalibration();
  ASSERT_TRUE(test::DrainUntil(b.window, [&] { return meter.ReadsWaiting() == 1; }));
  EXPECT_TRUE(b.form.CanClose());
  const auto t0 = std::chrono::steady_clock::now();
  b.form.FormClose([&] { b.window.Drain(); });
  b.closed = true;
  const auto took = std::chrono::steady_clock::now() - t0;
  std::printf("close during a load, each record 300 ms: %.0f ms\n",
              std::chrono::duration<double, std::milli>(took).count());
  EXPECT_LT(took, 3s);
  EXPECT_EQ(meter.ReadsWaiting(), 0);
  EXPECT_FALSE(b.form.Engine.EngineHold.TickHeld());
}

}  // namespace
}  // namespace selvane
