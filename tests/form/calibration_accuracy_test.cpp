// End to end on the virtual bench: a meter with frequency-dependent gain and
// offset errors and noise, the whole calibration, the save, a re-plug that
// reads the records back, and sweeps of a through connection and an RLC
// band-pass compared with their true responses.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "engine/output_level.h"
#include "form/calibr_dialog.h"
#include "sim/bench_fixture.h"
#include "support/virtual_wait.h"
#include "values/scales.h"

namespace selvane {
namespace {

struct TSweepError {
  double worst = 0;  // largest |stored - true| over the points, dB
  int points = 0;
};

// One single sweep over the full range with `dut`; every stored point is
// compared with the device's true level at the frequency the generator
// produced five ticks before the point was stored.
TSweepError SweepError(sim::TBenchFixture& f, std::shared_ptr<const sim::IDeviceUnderTest> dut, int seconds) {
  f.bench.SetDevice(dut);
  f.engine.SetFullRange();
  f.form.SwGaugeBar.SetPosition(seconds);
  f.form.SineGaugeBar.SetPosition(LevelToCode(1.0, f.engine.Intercept, f.engine.MaxSine));
  if (f.form.AutoSweepBtn.IsDown()) f.Press(f.form.AutoSweepBtn);
  if (!f.form.SingleSweepBtn.IsDown()) f.Press(f.form.SingleSweepBtn);
  f.Press(f.form.RunBtn);
  const int n = f.engine.TraceLength();
  std::vector<uint32_t> words;
  std::vector<int> stored;
  for (int tick = 0; tick < 4 * n + 100 && f.form.RunBtn.IsDown(); ++tick) {
    const int before = f.engine.PointIndex;
    f.Tick();
    words.push_back(f.bench.Generator().State().tuningWord);
    if (f.engine.PointIndex > before && before >= 0) stored.push_back(tick);
  }
  EXPECT_FALSE(f.form.RunBtn.IsDown());
  EXPECT_EQ(static_cast<int>(stored.size()), n);
  const double vrms =
      static_cast<double>(CodeToAmplitude(f.form.SineGaugeBar.Position, f.engine.Intercept, f.engine.MaxSine) / kSqrt2);
  const double clock = f.bench.Generator().TrueClockHz();
  TSweepError e;
  for (size_t k = 0; k < stored.size(); ++k) {
    const double freq = clock * (words[stored[k] - 5] / TuningScale);
    const double truth = 20 * std::log10(vrms) + dut->GainDb(freq);
    e.worst = std::max(e.worst, std::abs(f.engine.TraceBuf->Get(static_cast<int>(k)) / 100000.0 - truth));
    ++e.points;
  }
  return e;
}

// The direct input and, with the 10:1 probe between the device and the meter,
// the probe table.
class CalibrationAccuracy : public ::testing::TestWithParam<bool> {};

TEST_P(CalibrationAccuracy, ThroughAndBandPassAfterCalibration) {
  const bool probe = GetParam();
  sim::TBenchFixture f;
  test::TVirtualWait time{f};
  sim::TMeterErrors errors;
  errors.offsetErrorLowDb = 0.8;    // at 10 Hz
  errors.offsetErrorHighDb = -2.5;  // at 15 MHz
  errors.gainErrorLow = errors.gainErrorHigh = 0.03;
  errors.noiseCounts = 1.5;
  f.bench.Meter().SetErrors(errors);
  f.PlugBoth();
  ASSERT_TRUE(f.dialogs.shown.empty());  // the meter's records are valid
  if (probe) {
    f.bench.SetProbe(true);
    f.Press(f.form.ProbeBtn);
  }
  const int seconds = 20;
  const auto through = sim::MakeThrough();
  const auto bandPass = sim::MakeRlcBandPass(10000, 2);

  const TSweepError throughBefore = SweepError(f, through, seconds);
  const TSweepError bandBefore = SweepError(f, bandPass, seconds);

  f.bench.SetDevice(through);
  TCalibrDialog& dlg = f.form.CalibrDialog;
  dlg.RunModal = [&dlg] { dlg.OKBtnClick(); };
  f.dialogs.answers = {true};
  const uint32_t virtualStart = time.now;
  const auto start = std::chrono::steady_clock::now();
  f.form.Calibration1Click();
  const double virtualSeconds = (time.now - virtualStart) / 1000.0;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(dlg.ModalResult, TModalResult::OK);
  ASSERT_EQ(f.dialogs.Texts().back(), "Done.");
  const CalTable measured = f.engine.Cal.Table(probe);

  // Re-plugged: the tables come back from the meter's records.
  f.bench.UnplugMeter();
  f.ctl.Rescan();
  f.engine.Cal.StoreCalTable(CalTable{}, probe);
  f.bench.PlugMeter();
  f.ctl.Rescan();
  ASSERT_EQ(f.engine.Cal.Table(probe), measured);
  ASSERT_FALSE(f.form.Compensationoff1.Checked);

  const TSweepError throughAfter = SweepError(f, through, seconds);
  const TSweepError bandAfter = SweepError(f, bandPass, seconds);
  std::printf("%s\n", probe ? "10:1 probe" : "direct input");
  std::printf("calibration and save: %.1f s of virtual time in %.3f s\n", virtualSeconds, wall);
  std::printf("through:   worst error %.3f dB before, %.3f dB after calibration (%d points)\n", throughBefore.worst,
              throughAfter.worst, throughAfter.points);
  std::printf("band-pass: worst error %.3f dB before, %.3f dB after calibration (%d points)\n", bandBefore.worst,
              bandAfter.worst, bandAfter.points);
  EXPECT_GT(throughBefore.worst, 2.0);  // the injected error shows before
  EXPECT_GT(bandBefore.worst, 2.0);
  EXPECT_LE(throughAfter.worst, 0.1);
  EXPECT_LE(bandAfter.worst, 0.2);
}

INSTANTIATE_TEST_SUITE_P(Inputs, CalibrationAccuracy, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Probe" : "Direct"; });

}  // namespace
}  // namespace selvane
