// SPDX-License-Identifier: GPL-3.0-or-later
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
  double worstAtHz = 0;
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
  const double vrms = static_cast<double>(
      CodeToAmplitude(f.form.SineGaugeBar.Position, f.engine.Intercept, f.engine.MaxSine) / kSqrt2);
  const double clock = f.bench.Generator().TrueClockHz();
  TSweepError e;
  for (size_t k = 0; k < stored.size(); ++k) {
    const double freq = clock * (words[stored[k] - 5] / TuningScale);
    const double truth = 20 * std::log10(vrms) + dut->GainDb(freq);
    const double err = std::abs(f.engine.TraceBuf->Get(static_cast<int>(k)) / 100000.0 - truth);
    if (err > e.worst) {
      e.worst = err;
      e.worstAtHz = freq;
    }
    ++e.points;
  }
  return e;
}

// The meter errors of the README's table: an offset error from +0.8 dB at
// 10 Hz to -2.5 dB at 15 MHz, a 3 % slope error and noise. Linear along the
// log axis: what the 14-frequency table can follow.
sim::TMeterErrors TableErrors() {
  sim::TMeterErrors errors;
  errors.offsetErrorLowDb = 0.8;    // at 10 Hz
  errors.offsetErrorHighDb = -2.5;  // at 15 MHz
  errors.gainErrorLow = errors.gainErrorHigh = 0.03;
  errors.noiseCounts = 1.5;
  return errors;
}

struct TAccuracy {
  TSweepError throughBefore, bandBefore, throughAfter, bandAfter;
  double virtualSeconds = 0, wallSeconds = 0;
};

// Sweeps a through connection and a Q 2 band-pass, runs the whole
// calibration with its save, re-plugs the meter (the tables come back from
// its records) and sweeps both again.
TAccuracy MeasureAccuracy(const sim::TMeterErrors& errors, bool probe) {
  sim::TBenchFixture f;
  test::TVirtualWait time{f};
  f.bench.Meter().SetErrors(errors);
  f.PlugBoth();
  EXPECT_TRUE(f.dialogs.shown.empty());  // the meter's records are valid
  if (probe) {
    f.bench.SetProbe(true);
    f.Press(f.form.ProbeBtn);
  }
  const int seconds = 20;
  const auto through = sim::MakeThrough();
  const auto bandPass = sim::MakeRlcBandPass(10000, 2);
  TAccuracy a;
  a.throughBefore = SweepError(f, through, seconds);
  a.bandBefore = SweepError(f, bandPass, seconds);

  f.bench.SetDevice(through);
  TCalibrDialog& dlg = f.form.CalibrDialog;
  dlg.RunModal = [&dlg] { dlg.OKBtnClick(); };
  f.dialogs.answers = {true};
  const uint32_t virtualStart = time.now;
  const auto start = std::chrono::steady_clock::now();
  f.form.Calibration1Click();
  a.virtualSeconds = (time.now - virtualStart) / 1000.0;
  a.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(dlg.ModalResult, TModalResult::OK);
  EXPECT_EQ(f.dialogs.Texts().back(), "Done.");
  const CalTable measured = f.engine.Cal.Table(probe);

  // Re-plugged: the tables come back from the meter's records.
  f.bench.UnplugMeter();
  f.ctl.Rescan();
  f.engine.Cal.StoreCalTable(CalTable{}, probe);
  f.bench.PlugMeter();
  f.ctl.Rescan();
  EXPECT_EQ(f.engine.Cal.Table(probe), measured);
  EXPECT_FALSE(f.form.Compensationoff1.Checked);

  a.throughAfter = SweepError(f, through, seconds);
  a.bandAfter = SweepError(f, bandPass, seconds);
  return a;
}

void Print(const TAccuracy& a) {
  std::printf("through:   worst error %.3f dB before, %.3f dB after calibration (at %.0f Hz; %d points)\n",
              a.throughBefore.worst, a.throughAfter.worst, a.throughAfter.worstAtHz, a.throughAfter.points);
  std::printf("band-pass: worst error %.3f dB before, %.3f dB after calibration (at %.0f Hz; %d points)\n",
              a.bandBefore.worst, a.bandAfter.worst, a.bandAfter.worstAtHz, a.bandAfter.points);
}

// The direct input and, with the 10:1 probe between the device and the meter,
// the probe table.
class CalibrationAccuracy : public ::testing::TestWithParam<bool> {};

TEST_P(CalibrationAccuracy, ThroughAndBandPassAfterCalibration) {
  const bool probe = GetParam();
  const TAccuracy a = MeasureAccuracy(TableErrors(), probe);
  std::printf("%s\n", probe ? "10:1 probe" : "direct input");
  std::printf("calibration and save: %.1f s of virtual time in %.3f s\n", a.virtualSeconds, a.wallSeconds);
  Print(a);
  EXPECT_GT(a.throughBefore.worst, 2.0);  // the injected error shows before
  EXPECT_GT(a.bandBefore.worst, 2.0);
  EXPECT_LE(a.throughAfter.worst, 0.1);
  EXPECT_LE(a.bandAfter.worst, 0.2);
}

INSTANTIATE_TEST_SUITE_P(Inputs, CalibrationAccuracy, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Probe" : "Direct"; });

TEST(CalibrationAccuracyScope, ErrorsTheTableCannotFollow) {
  // The same meter with, on top, an error that bends between the table's
  // 14 frequencies: calibration still helps, but the figures above do not
  // hold for it.
  struct Case {
    const char* name;
    double rollOffHz, rippleDb;
  };
  const Case cases[] = {
      {"first-order roll-off at 2 MHz in front of the meter", 2e6, 0},
      {"1 dB of ripple per decade (peak, one period a decade)", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::TMeterErrors errors = TableErrors();
    errors.rollOffHz = c.rollOffHz;
    errors.rippleDb = c.rippleDb;
    const TAccuracy a = MeasureAccuracy(errors, false);
    std::printf("direct input, %s\n", c.name);
    Print(a);
    EXPECT_LT(a.throughAfter.worst, a.throughBefore.worst);
    EXPECT_GT(a.throughAfter.worst, 0.3) << "an error the table cannot follow stays well above its figures";
  }
}

TEST(CalibrationOnAFreshMeter, TheDirectTableIsUsedWithoutAProbeTable) {
  // No record valid at first. After the direct input's calibration and save
  // the direct table is interpolated; the probe, never calibrated, reads
  // through its basic conversion, and each load says so once.
  sim::TBenchFixture f;
  test::TVirtualWait time{f};
  f.bench.Meter().SetErrors(TableErrors());
  f.bench.Meter().Records().Clear();
  f.PlugBoth();
  EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{"Error reading calibration data x1 x10\r\nDefault values "
                                                        "are used\r\nBasic compensation is turned off"});
  const auto through = sim::MakeThrough();
  auto probeSweep = [&](bool on) {
    f.bench.SetProbe(on);
    if (f.form.ProbeBtn.IsDown() != on) f.Press(f.form.ProbeBtn);
    return SweepError(f, through, 20);
  };
  const TSweepError probeBefore = probeSweep(true);
  const TSweepError directBefore = probeSweep(false);

  f.dialogs.shown.clear();
  TCalibrDialog& dlg = f.form.CalibrDialog;
  dlg.RunModal = [&dlg] { dlg.OKBtnClick(); };
  f.dialogs.answers = {true};
  f.form.Calibration1Click();
  ASSERT_EQ(dlg.ModalResult, TModalResult::OK);
  const std::string probeOff =
      "Error reading calibration data x10\r\nDefault values are used\r\nBasic compensation is turned off x10";
  EXPECT_EQ(f.dialogs.Texts(),
            (std::vector<std::string>{"Calibration and basic compensation data x1\r\nwill be overwritten, continue?",
                                      "Done.", probeOff}));
  EXPECT_TRUE(f.form.Compensationoff1.Enabled);
  EXPECT_FALSE(f.form.Compensationoff1.Checked);
  const TSweepError directAfter = probeSweep(false);

  f.dialogs.shown.clear();
  f.bench.UnplugMeter();
  f.ctl.Rescan();
  f.bench.PlugMeter();
  f.ctl.Rescan();
  EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{probeOff});
  const TSweepError directReplugged = probeSweep(false);
  const TSweepError probeAfter = probeSweep(true);
  std::printf("fresh meter, direct input: %.3f dB before, %.3f dB after, %.3f dB after a re-plug\n", directBefore.worst,
              directAfter.worst, directReplugged.worst);
  std::printf("its probe, not calibrated: %.3f dB before, %.3f dB after\n", probeBefore.worst, probeAfter.worst);
  EXPECT_GT(directBefore.worst, 2.0);
  EXPECT_LE(directAfter.worst, 0.1);
  EXPECT_LE(directReplugged.worst, 0.1);
  EXPECT_NEAR(probeAfter.worst, probeBefore.worst, 0.1) << "the probe keeps its basic conversion";
}

}  // namespace
}  // namespace selvane
