// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of one engine tick on the meter path: a full report of 54 samples
// through the filter, the 33-term sum, the interpolated calibration lookup
// and a sweep step.
#include <benchmark/benchmark.h>

#include <cstring>

#include "form/main_form.h"
#include "config/config_file.h"
#include "support/silent_dialogs.h"

namespace {

using namespace selvane;

class NoWindow : public IWindowPost {
 public:
  void PostRefresh() override {}
  void PostCall(std::function<void()>) override {}
};

class NoTimer : public ITimer {
 public:
  void Start(std::function<void()>, std::function<void()>) override {}
  void Stop() override {}
};

using NoDialogs = test::TSilentDialogs;

class FixedMeter : public IMeterPort {
 public:
  FixedMeter() {
    for (int g = 0; g < 27; ++g) PackSamples(report_ + 2 + 3 * g, static_cast<uint16_t>(1000 + g), 2000);
  }
  size_t InputReportLength() override { return kMeterReportSize; }
  size_t FeatureReportLength() override { return 10; }
  size_t ReadInputReport(uint8_t* buf, size_t len) override {
    const size_t n = len < sizeof report_ ? len : sizeof report_;
    std::memcpy(buf, report_, n);
    return n;
  }
  bool SendFeature(const uint8_t*, size_t) override { return true; }
  size_t ReadFeature(uint8_t*, size_t) override { return 0; }

 private:
  uint8_t report_[kMeterReportSize] = {};
};

class NullGenerator : public IGeneratorPort {
 public:
  bool SendWord(uint32_t) override { return true; }
};

void BM_EngineTick(benchmark::State& state) {
  NoDialogs dialogs;
  ReadConfigText("", dialogs);
  NoWindow window;
  NoTimer timer;
  FixedMeter meter;
  NullGenerator generator;
  TMainForm form(dialogs, window, timer);
  form.FormCreate(kGraphWidth, kGraphHeight);
  form.Engine.Selmet.Claim(&meter);
  form.Engine.Selgen.Claim(&generator);
  // A whole table, as a meter's valid records give it: only then does the
  // reading interpolate along the axis (else it takes the basic entry alone).
  CalTable table{};
  for (int k = 0; k < kCalPoints; ++k) table[k] = {0.0323f + 0.0001f * k, -97.3f + 0.05f * k};
  form.Engine.Cal.StoreCalTable(table, false, kAllCalEntries);
  form.Compensationoff1.Checked = false;  // interpolate along the axis
  form.SwGaugeBar.SetPosition(100);       // a long sweep: every tick is a step
  form.Click(form.RunBtn);
  for (int i = 0; i < 20; ++i) form.Engine.TimerProc();  // past the settle ticks
  for (auto _ : state) {
    form.Engine.TimerProc();
    benchmark::DoNotOptimize(form.Engine.LevelDb.load());
  }
  form.FormClose({});
}
BENCHMARK(BM_EngineTick);

}  // namespace
