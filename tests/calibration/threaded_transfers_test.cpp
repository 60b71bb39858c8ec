// SPDX-License-Identifier: GPL-3.0-or-later
// Record transfers on the window thread against the real timer thread: no
// tick may read the meter while a record moves. Also run under
// ThreadSanitizer.
#include <atomic>
#include <chrono>
#include <thread>
#include <type_traits>

#include <gtest/gtest.h>

#include "engine/periodic_timer.h"
#include "support/fake_record_meter.h"
#include "support/form_fixture.h"

namespace selvane {
namespace {

using namespace std::chrono_literals;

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

  for (int i = 0; i < 20; ++i) {
    form.LoadCalibration();
    window.Drain();
    if (i % 4 == 0) {
      form.MeterCal().CalX1Pending = true;
      form.MeterCal().CalX10Pending = i % 8 == 0;
      dialogs.answers.push_back(true);
      form.SaveCalibration();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(300 * (i % 5)));
  }
  form.FormClose([&] { window.Drain(); });
  form.FormDestroy();
  EXPECT_EQ(meter.overlaps, 0);
  EXPECT_GT(meter.inputReads, 0);  // the ticks did run between the transfers
  EXPECT_EQ(dialogs.Texts().back(), "Done.");
}

}  // namespace
}  // namespace selvane
