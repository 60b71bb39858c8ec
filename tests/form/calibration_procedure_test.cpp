// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration procedure in virtual time on the virtual bench: the form's
// handlers, the HID controller, the virtual generator and meter.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calibration/cal_records.h"
#include "calibration/meter_calibration.h"
#include "engine/output_level.h"
#include "form/calibr_dialog.h"
#include "sim/bench_fixture.h"
#include "support/virtual_wait.h"
#include "values/scales.h"
#include "window_ports/wait_ms.h"

namespace selvane {
namespace test {
inline void PrintTo(const TShownBox& b, std::ostream* os) { *os << b.caption << ": \"" << b.text << "\""; }
}  // namespace test
namespace {

// A device that passes everything except a band around 1 kHz, where the
// meter sees nothing at all.
class TDeadAt1k : public sim::IDeviceUnderTest {
 public:
  std::complex<double> Response(double f) const override { return f > 900 && f < 1100 ? 1e-9 : 1.0; }
  std::string Name() const override { return "dead at 1 kHz"; }
};

// One main form on its own bench, with the hooks the tests use; `prepare`
// changes the meter before it is plugged in (the boxes its load shows are
// kept in loadBoxes).
struct TCalibrationRun {
  explicit TCalibrationRun(const std::function<void(sim::TVirtualMeter&)>& prepare = nullptr) {
    if (prepare) prepare(f.bench.Meter());
    f.PlugBoth();
    loadBoxes = f.dialogs.Texts();
    f.dialogs.shown.clear();
    if (!prepare) {
      EXPECT_TRUE(loadBoxes.empty());
      EXPECT_TRUE(form.Compensationoff1.Enabled);
    }
    before[0] = f.engine.Cal.Table(false);
    before[1] = f.engine.Cal.Table(true);
    // The dialog's modal loop as a user would run it: OK, then Cancel if
    // the procedure stopped without a result.
    dlg.RunModal = [this] {
      dlg.OKBtnClick();
      endedAt = time.now;
      if (dlg.ModalResult == TModalResult::None) {
        stoppedMemo = dlg.CalMemo.Lines;
        stoppedRunDown = form.RunBtn.IsDown();
        stoppedOkEnabled = dlg.OKBtn.Enabled;
        dlg.CancelBtnClick();
      }
    };
    dlg.OnChange = [this] {
      if (!dlg.CalMemo.Lines.empty()) memo = dlg.CalMemo.Lines;
    };
    // Every level code the slider is set to while the procedure runs.
    auto change = form.SineGaugeBar.OnChange;
    form.SineGaugeBar.OnChange = [this, change] {
      codes.push_back(form.SineGaugeBar.Position);
      change();
    };
    time.onPass = [this](uint32_t now) {
      if (cancelWhen && dlg.ModalResult == TModalResult::None && cancelWhen()) {
        cancelledAt = now;
        dlg.CancelBtnClick();
      }
      if (onPass) onPass();
    };
  }
  // The five codes set at calibration frequency k.
  std::vector<int> CodesAt(int k) const {
    // codes: 140 at the start, 1 before the first frequency, then five per
    // frequency (the first of frequency 0 is 1 already, which is no change).
    std::vector<int> c(codes.begin(), codes.end());
    size_t i = 0;
    while (i < c.size() && c[i] != 1) ++i;
    std::vector<int> all(c.begin() + i, c.end());
    return std::vector<int>(all.begin() + 5 * k, all.begin() + 5 * k + 5);
  }
  bool MemoHas(const std::string& line) const {
    return std::find(dlg.CalMemo.Lines.begin(), dlg.CalMemo.Lines.end(), line) != dlg.CalMemo.Lines.end();
  }

  sim::TBenchFixture f;
  TMainForm& form = f.form;
  TCalibrDialog& dlg = form.CalibrDialog;
  test::TVirtualWait time{f};
  CalTable before[2];
  std::vector<std::string> loadBoxes, memo, stoppedMemo;
  bool stoppedRunDown = false, stoppedOkEnabled = true;
  std::vector<int> codes;
  std::function<bool()> cancelWhen;
  std::function<void()> onPass;
  uint32_t cancelledAt = 0, endedAt = 0;
};

class CalibrationProcedure : public ::testing::Test, public TCalibrationRun {};

TEST(CalibrationProcedureRuns, DirectAndProbe) {
  for (bool probe : {false, true}) {
    SCOPED_TRACE(probe ? "probe" : "direct");
    TCalibrationRun t;  // a fresh bench for each
    if (probe) {
      t.f.bench.SetProbe(true);
      t.f.Press(t.form.ProbeBtn);
    }
    t.f.dialogs.answers = {true};
    t.form.Calibration1Click();
    EXPECT_EQ(t.dlg.ModalResult, TModalResult::OK);
    // What to connect for the table chosen, then the progress.
    TMemo intro;
    intro.Add(probe ? kCalibrProbeIntroText : kCalibrIntroText);
    EXPECT_EQ(intro.Lines.front(), probe ? "Probe calibration (x10):" : "Direct input calibration (x1):");
    std::vector<std::string> lines = intro.Lines;
    for (const char* l : {probe ? "Performing calibration x10." : "Performing calibration x1.", "Initial scan.",
                          "Calibration and basic compensation.", "Please wait.", "Done.", "Resulting scan."})
      lines.push_back(l);
    EXPECT_EQ(t.memo, lines);
    EXPECT_TRUE(t.dlg.CalMemo.Lines.empty());  // cleared on closing
    EXPECT_FALSE(t.form.RunBtn.IsDown());

    // Code 1 first at every frequency, the largest allowed code last, the
    // three between equally spaced in dB.
    const int top = probe ? 255 : LevelToCode(1.0, 0.033f, 2.55f);
    for (int k = 0; k < kCalPoints; ++k) {
      const std::vector<int> c = t.CodesAt(k);
      ASSERT_EQ(c.size(), 5u);
      EXPECT_EQ(c.front(), 1) << k;
      EXPECT_EQ(c.back(), top) << k;
      EXPECT_TRUE(c[0] < c[1] && c[1] < c[2] && c[2] < c[3] && c[3] < c[4]) << k;
    }
    EXPECT_EQ(t.codes.back(), LevelToCode(1.0, 0.033f, 2.55f));  // the resulting scan at 1 Vrms

    // Saved at once: the question names the table, the records hold it.
    const std::string suffix = probe ? " x10" : " x1";
    ASSERT_GE(t.f.dialogs.shown.size(), 2u);
    EXPECT_EQ(t.f.dialogs.shown[0], (test::TShownBox{"Question", "Calibration and basic compensation data" + suffix +
                                                                     "\r\nwill be overwritten, continue?"}));
    EXPECT_EQ(t.f.dialogs.shown[1], (test::TShownBox{"Information", "Done."}));
    EXPECT_EQ(t.f.dialogs.shown.size(), 2u);
    EXPECT_FALSE(t.form.MeterCal().CalX1Pending || t.form.MeterCal().CalX10Pending);
    EXPECT_EQ(t.f.engine.Cal.Table(!probe), t.before[!probe]);  // the other table is untouched
    const CalTable fresh = t.f.engine.Cal.Table(probe);
    for (int e = 0; e < kCalPoints; ++e) {
      const auto r = t.f.bench.Meter().Records().Get(RecordOf(probe, e));
      EXPECT_EQ(r.gain, fresh[e].Gain);
      EXPECT_EQ(r.offset, fresh[e].Offset);
    }
    // An ideal meter gets its ideal line back: within 0.05 dB from 500 to
    // 4000 counts at every frequency (the probe adds its 20 dB).
    const double g = sim::TVirtualMeter::BasicGain(), o = sim::TVirtualMeter::BasicOffset() + (probe ? 20 : 0);
    for (int e = 0; e < kCalPoints; ++e)
      for (double x : {500.0, 4000.0})
        EXPECT_NEAR(fresh[e].Gain * x + fresh[e].Offset, g * x + o, 0.05) << e << " " << x;
    // The reload after the save unlocked the compensation.
    EXPECT_TRUE(t.form.Compensationoff1.Enabled);
    EXPECT_FALSE(t.form.Compensationoff1.Checked);
    EXPECT_FALSE(t.f.engine.EngineHold.TickHeld());
  }
}

TEST(CalibrationProcedureRuns, Cancel) {
  struct Case {
    const char* name;
    std::function<bool(TCalibrationRun&)> when;
    bool basicOffBefore;
    bool tableChanged;
  };
  const Case cases[] = {
      {"during the initial scan", [](TCalibrationRun& t) { return t.MemoHas("Initial scan.") && t.dlg.Progress >= 3; },
       false, false},
      {"during a measurement", [](TCalibrationRun& t) { return t.dlg.Progress >= 43; }, true, false},
      {"during the resulting scan",
       [](TCalibrationRun& t) { return t.MemoHas("Resulting scan.") && t.dlg.Progress >= 84; }, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCalibrationRun t;
    if (c.basicOffBefore) t.form.Compensationoff1Click();
    EXPECT_EQ(t.form.Compensationoff1.Checked, c.basicOffBefore);
    t.cancelWhen = [&t, &c] { return c.when(t); };
    t.form.Calibration1Click();
    EXPECT_EQ(t.dlg.ModalResult, TModalResult::Cancel);
    ASSERT_GT(t.cancelledAt, 0u);
    EXPECT_LE(t.endedAt - t.cancelledAt, 1000u);
    EXPECT_EQ(t.f.bench.Meter().Records().WritesReceived(), 0);  // nothing saved
    if (c.tableChanged) {
      // The new table stays in use, so it can be kept: pending, and saved
      // from the menu, which the box says.
      EXPECT_EQ(t.f.dialogs.shown,
                (std::vector<test::TShownBox>{{"Information",
                                               "The new calibration is in use but not saved x1\r\n"
                                               "Choose Utilities > Save calibration data to keep it in the meter."}}));
      EXPECT_TRUE(t.form.MeterCal().CalX1Pending);
      EXPECT_TRUE(t.form.Savecalibrationdata1.Enabled);
      const CalTable fresh = t.f.engine.Cal.Table(false);
      t.f.bench.UnplugMeter();
      t.f.ctl.Rescan();
      t.f.bench.PlugMeter();
      t.f.ctl.Rescan();
      EXPECT_EQ(t.f.engine.Cal.Table(false), fresh);  // a re-plug keeps it
      t.f.dialogs.answers = {true};
      t.form.Savecalibrationdata1Click();
      EXPECT_EQ(t.f.dialogs.Texts().back(), "Done.");
      EXPECT_EQ(t.f.bench.Meter().Records().Get(0).gain, fresh[kBasicEntry].Gain);
      continue;
    }
    EXPECT_TRUE(t.f.dialogs.shown.empty());  // nothing asked
    EXPECT_FALSE(t.form.MeterCal().CalX1Pending);
    EXPECT_EQ(t.f.engine.Cal.Table(true), t.before[1]);
    EXPECT_EQ(t.f.engine.Cal.Table(false) != t.before[0], c.tableChanged);
    EXPECT_EQ(t.form.Compensationoff1.Checked, c.basicOffBefore);
    EXPECT_FALSE(t.form.RunBtn.IsDown());
  }
}

TEST(CalibrationProcedureRuns, CancelBeforeOkChangesNothing) {
  // A showing closed with Cancel before OK measured nothing, whatever the
  // showing before it did; a table kept by a cancel is the one this showing
  // measured, for the input it measured.
  struct Case {
    const char* name;
    bool probeDownAfter;  // "Probe 10:1" pressed after the first, finished calibration
    bool cancelAtOnce;    // else cancelled in the resulting scan, Probe pressed meanwhile
  };
  const Case cases[] = {
      {"a cancel at once with the probe down", true, true},
      {"a cancel at once with the probe up", false, true},
      {"a cancel in the resulting scan, the probe pressed meanwhile", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCalibrationRun t;
    t.f.dialogs.answers = {true};
    t.form.Calibration1Click();  // the direct input, to the end, saved
    ASSERT_EQ(t.f.dialogs.Texts().back(), "Done.");
    ASSERT_FALSE(t.form.Savecalibrationdata1.Enabled);
    if (c.probeDownAfter) t.f.Press(t.form.ProbeBtn);
    const CalTable tables[2] = {t.f.engine.Cal.Table(false), t.f.engine.Cal.Table(true)};
    const int writes = t.f.bench.Meter().Records().WritesReceived();
    t.f.dialogs.shown.clear();
    if (c.cancelAtOnce) {
      t.dlg.RunModal = [&t] { t.dlg.CancelBtnClick(); };
      t.form.Calibration1Click();
      EXPECT_TRUE(t.f.dialogs.shown.empty());
      EXPECT_FALSE(t.form.MeterCal().CalX1Pending || t.form.MeterCal().CalX10Pending);
      EXPECT_FALSE(t.form.Savecalibrationdata1.Enabled);
      EXPECT_EQ(t.f.engine.Cal.Table(false), tables[0]);
      EXPECT_EQ(t.f.engine.Cal.Table(true), tables[1]);
      EXPECT_EQ(t.f.bench.Meter().Records().WritesReceived(), writes);
      continue;
    }
    bool pressed = false;
    t.onPass = [&] {
      if (pressed || !t.MemoHas("Resulting scan.")) return;
      pressed = true;
      t.f.Press(t.form.ProbeBtn);
    };
    t.cancelWhen = [&t] { return t.MemoHas("Resulting scan.") && t.dlg.Progress >= 84; };
    t.form.Calibration1Click();
    ASSERT_TRUE(pressed);
    EXPECT_EQ(t.f.dialogs.Texts(),
              (std::vector<std::string>{"The new calibration is in use but not saved x1\r\n"
                                        "Choose Utilities > Save calibration data to keep it in the meter."}));
    EXPECT_TRUE(t.form.MeterCal().CalX1Pending);
    EXPECT_FALSE(t.form.MeterCal().CalX10Pending);
  }
}

TEST(CalibrationProcedureRuns, WhatTheLiveTraceKeeps) {
  // The initial scan and the measurement use the basic conversion only, at
  // forced levels: after a cancel there, the live trace is emptied and its
  // tools are off. A finished calibration leaves its resulting scan, measured
  // through the table now in use, with its tools.
  struct Case {
    const char* name;
    std::function<bool(TCalibrationRun&)> when;  // null: to the end
    bool kept;
  };
  const Case cases[] = {
      {"cancel during the initial scan", [](TCalibrationRun& t) { return t.dlg.Progress >= 3; }, false},
      {"cancel during a measurement", [](TCalibrationRun& t) { return t.dlg.Progress >= 43; }, false},
      {"a finished calibration", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCalibrationRun t;
    if (c.when) t.cancelWhen = [&t, &c] { return c.when(t); };
    t.f.dialogs.answers = {false};
    t.form.Calibration1Click();
    ASSERT_EQ(t.dlg.ModalResult, c.when ? TModalResult::Cancel : TModalResult::OK);
    t.f.Tick();  // a refresh
    const TChArray& trace = *t.f.engine.TraceBuf;
    size_t empty = 0;
    for (size_t i = 0; i < trace.Size(); ++i) empty += trace.Get(i) == kEmptyPoint;
    EXPECT_EQ(empty, c.kept ? 0u : trace.Size());
    EXPECT_EQ(t.form.OvrSetBtn.Enabled, c.kept);
    EXPECT_EQ(t.form.ZoomFitBtn.Enabled, c.kept);
    EXPECT_EQ(t.form.PeakBtn.Enabled, c.kept);
    if (c.kept) {
      EXPECT_TRUE(t.form.Exporttrace1.Enabled);  // else it follows the user's overlay
    }
  }
}

TEST(CalibrationProcedureRuns, EqualReadingsAtOneFrequency) {
  // No line at 1 kHz: the message says so and what is used instead. A meter
  // with its own entry for 1 kHz keeps it; a fresh one takes the basic
  // conversion just measured. Either way levels near 1 kHz stay right.
  const float g = static_cast<float>(sim::TVirtualMeter::BasicGain());
  const float o = static_cast<float>(sim::TVirtualMeter::BasicOffset());
  const int record1k = RecordOf(false, 6);
  struct Case {
    const char* name;
    std::function<void(sim::TVirtualMeter&)> prepare;
    std::string second;  // the message's second line
    bool previous;       // entry 6 is the meter's own, else the new entry 7
  };
  const Case cases[] = {
      {"a calibrated meter",
       [&](sim::TVirtualMeter& m) {
         m.Records().Set(record1k, {g, o + 0.01f, 0});
       },
       "The previous calibration is kept at 1.00 KHz", true},
      {"a fresh meter", [](sim::TVirtualMeter& m) { m.Records().Clear(); }, "The basic conversion is used at 1.00 KHz",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCalibrationRun t(c.prepare);
    const CalEntry before6 = t.f.engine.Cal.Entry(false, 6);
    t.f.bench.SetDevice(std::make_shared<TDeadAt1k>());
    t.f.dialogs.answers = {false};
    t.form.Calibration1Click();
    EXPECT_EQ(t.dlg.ModalResult, TModalResult::OK);
    ASSERT_EQ(t.f.dialogs.shown.size(), 2u);
    EXPECT_EQ(t.f.dialogs.shown[0],
              (test::TShownBox{"Selvane",
                               "LeastSquares() Error - X or Y  values cannot all be the same\r\n" + c.second}));
    EXPECT_EQ(t.f.dialogs.shown[1].caption, "Question");
    const CalTable table = t.f.engine.Cal.Table(false);
    EXPECT_EQ(table[6], c.previous ? before6 : table[kBasicEntry]);  // 1000 Hz
    for (int e : {5, 7}) EXPECT_NEAR(table[e].Gain, g, 1e-3) << e;
    // A -20 dBV through connection reads right on both sides of 1 kHz.
    for (double freq : {500.0, 1000.0, 3000.0}) {
      const CalEntry e = t.f.engine.Cal.CalLookup(false, false, FreqToPos(freq));
      EXPECT_NEAR(e.Gain * sim::TVirtualMeter::IdealCounts(-20) + e.Offset, -20, 0.05) << freq;
    }
    // Answered No: kept in memory, pending, offered in the menu, and in use,
    // also on the fresh meter whose own records locked the compensation off.
    EXPECT_TRUE(t.form.MeterCal().CalX1Pending);
    EXPECT_TRUE(t.form.Savecalibrationdata1.Enabled);
    EXPECT_TRUE(t.form.Compensationoff1.Enabled);
    EXPECT_FALSE(t.form.Compensationoff1.Checked);
  }
}

TEST_F(CalibrationProcedure, NoRoomBetweenTheLevels) {
  // Code 1 already gives more than the largest level allowed: the procedure
  // stops after starting the run, and the dialog waits for Cancel.
  f.engine.Intercept = 1.0f;
  f.engine.MaxSine = 0.5f;
  f.Press(form.ProbeBtn);
  form.Calibration1Click();
  // It says why, and what to do.
  ASSERT_GE(stoppedMemo.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(stoppedMemo.end() - 4, stoppedMemo.end()),
            (std::vector<std::string>{"Please wait.", "Stopped: no room between the levels.",
                                      "Check intercept= and maxsine=", "in Selvane.cfg. Press <Cancel>."}));
  EXPECT_TRUE(stoppedRunDown);
  EXPECT_FALSE(stoppedOkEnabled);
  EXPECT_EQ(dlg.ModalResult, TModalResult::Cancel);
  EXPECT_EQ(f.engine.Cal.Table(true), before[1]);
  EXPECT_TRUE(f.dialogs.shown.empty());
  EXPECT_FALSE(form.RunBtn.IsDown());
}

TEST(CalibrationProcedureRuns, InstrumentGoneDuringTheMeasurement) {
  // The rest of the readings would come from the simulated signal, or from
  // a generator that came back without its settings: the procedure stops
  // and says why, and nothing changes.
  struct Case {
    const char* name;
    std::function<void(sim::TVirtualBench&)> replug;
  };
  const Case cases[] = {
      {"meter unplugged", [](sim::TVirtualBench& b) { b.UnplugMeter(); }},
      {"generator unplugged and back", [](sim::TVirtualBench& b) { b.UnplugGenerator(); }},
      {"meter unplugged and back", [](sim::TVirtualBench& b) { b.UnplugMeter(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCalibrationRun t;
    bool done = false;
    const bool back = std::string(c.name).find("back") != std::string::npos;
    t.onPass = [&] {
      if (t.dlg.Progress != 30 || done) return;
      done = true;
      c.replug(t.f.bench);
      t.f.ctl.Rescan();
      if (back) {
        t.f.bench.PlugGenerator();
        t.f.bench.PlugMeter();
        t.f.ctl.Rescan();
      }
    };
    t.form.Calibration1Click();
    EXPECT_EQ(t.dlg.ModalResult, TModalResult::Cancel);
    EXPECT_EQ(t.f.dialogs.Texts().back(), "An instrument was disconnected\r\nCalibration stopped, nothing changed");
    EXPECT_EQ(t.f.engine.Cal.Table(false), t.before[0]);
    EXPECT_FALSE(t.form.MeterCal().CalX1Pending);
    EXPECT_EQ(t.f.bench.Meter().Records().WritesReceived(), 0);
  }
}

TEST_F(CalibrationProcedure, AnInstrumentGoneBeforeOkStartsNothing) {
  dlg.RunModal = [this] {
    f.bench.UnplugMeter();  // while the dialog waits for OK
    f.ctl.Rescan();
    dlg.OKBtnClick();
  };
  form.Calibration1Click();
  EXPECT_EQ(dlg.ModalResult, TModalResult::Cancel);
  EXPECT_EQ(f.dialogs.Texts().back(), "An instrument was disconnected\r\nCalibration stopped, nothing changed");
  EXPECT_FALSE(form.RunBtn.IsDown()) << "no scan started";
  EXPECT_EQ(f.engine.Cal.Table(false), before[0]);
  EXPECT_FALSE(form.MeterCal().CalX1Pending);
}

TEST_F(CalibrationProcedure, MeterPluggedInAgainDuringTheResultingScan) {
  // Its claim reads the records over the new table: the procedure must not
  // end as done and save them back as if they were the calibration.
  bool done = false;
  onPass = [&] {
    if (done || !MemoHas("Resulting scan.")) return;
    done = true;
    f.bench.UnplugMeter();
    f.bench.PlugMeter();
    f.ctl.Rescan();
  };
  form.Calibration1Click();
  EXPECT_EQ(dlg.ModalResult, TModalResult::Cancel);
  EXPECT_EQ(f.dialogs.Texts().back(), "An instrument was disconnected\r\nCalibration stopped, nothing changed");
  EXPECT_EQ(f.engine.Cal.Table(false), before[0]);
  EXPECT_FALSE(form.MeterCal().CalX1Pending);
  EXPECT_EQ(f.bench.Meter().Records().WritesReceived(), 0);
}

// The main window as the initial scan leaves it: only the 9.8 kHz line in
// use, a 10 s sweep over the full range, and that scan kept as the overlay.
// The initial scan becomes the overlay without a question, also over an
// overlay loaded from a file (the user's Overlay Set asks before that).
TEST(CalibrationProcedureRuns, InitialScanSettingsAndItsOverlay) {
  for (const bool overlayFromFile : {false, true}) {
    SCOPED_TRACE(overlayFromFile ? "overlay loaded from a file" : "no overlay");
    TCalibrationRun r;
    TMainForm& form = r.form;
    const std::string path = ::testing::TempDir() + "/selvane-cal-overlay.csv";
    if (overlayFromFile) {
      std::ofstream(path, std::ios::binary) << "100,-1\n1000,-2\n";
      r.f.dialogs.csvOpen = path;
      form.Loadoverlay1Click();
      ASSERT_TRUE(form.OvrOnBtn.IsDown());
    }
    bool seenScan = false, seenMeasuring = false;
    r.onPass = [&] {
      if (!seenScan && r.MemoHas("Initial scan.") && form.RunBtn.IsDown()) {
        seenScan = true;
        EXPECT_TRUE(form.Compensationoff1.Checked);
        EXPECT_EQ(form.SwGaugeBar.Position.load(), 10);
        EXPECT_TRUE(form.SingleSweepBtn.IsDown());
        EXPECT_FALSE(form.OvrOnBtn.IsDown());
        EXPECT_DOUBLE_EQ(form.FRAScreen->Markers[1].Freq.load(), QuantizeFreq(10));
        EXPECT_DOUBLE_EQ(form.FRAScreen->Markers[2].Freq.load(), QuantizeFreq(15000000));
      }
      if (!seenMeasuring && r.dlg.Progress > 30) {
        seenMeasuring = true;
        const TChannel& overlay = form.FRAScreen->Channels[1];
        ASSERT_TRUE(overlay.Data);
        EXPECT_TRUE(overlay.Visible) << "the initial scan is shown as the overlay";
        EXPECT_EQ(LengthOf(overlay.Data), 201u);
        EXPECT_NE(overlay.Data->Get(200), kEmptyPoint);
      }
    };
    form.Calibration1Click();
    EXPECT_TRUE(seenScan);
    EXPECT_TRUE(seenMeasuring);
    EXPECT_EQ(r.dlg.ModalResult, TModalResult::OK);
    for (const auto& box : r.f.dialogs.shown) EXPECT_EQ(box.text.find("The overlay was loaded"), std::string::npos);
    std::remove(path.c_str());
  }
}

TEST(CalibrationProcedureRuns, MeterUnpluggedBeforeTheSave) {
  // The table is complete: the save finds no meter, keeps it pending, and a
  // save after plugging the meter back in stores it.
  struct Case {
    const char* name;
    bool duringScan;  // else while the overwrite question is open
    std::vector<std::string> boxes;
  };
  const std::string notSaved =
      "Meter not connected\r\nCalibration data not saved x1\r\nPlug it in and choose Utilities > Save calibration data.";
  const Case cases[] = {
      {"during the resulting scan", true, {notSaved}},
      {"while the overwrite question is open",
       false,
       {"Calibration and basic compensation data x1\r\nwill be overwritten, continue?", notSaved}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCalibrationRun t;
    auto unplug = [&t] {
      if (!t.f.bench.MeterPlugged()) return;
      t.f.bench.UnplugMeter();
      t.f.ctl.Rescan();
    };
    if (c.duringScan) {
      t.onPass = [&t, unplug] {
        if (t.MemoHas("Resulting scan.")) unplug();
      };
    } else {
      t.f.dialogs.answers = {true};
      t.f.dialogs.onAsk = unplug;
    }
    t.form.Calibration1Click();
    EXPECT_EQ(t.dlg.ModalResult, TModalResult::OK);
    EXPECT_EQ(t.f.dialogs.Texts(), c.boxes);
    const CalTable fresh = t.f.engine.Cal.Table(false);
    EXPECT_NE(fresh, t.before[0]);
    EXPECT_TRUE(t.form.MeterCal().CalX1Pending);
    EXPECT_TRUE(t.form.Savecalibrationdata1.Enabled);
    EXPECT_EQ(t.f.bench.Meter().Records().WritesReceived(), 0);

    t.onPass = nullptr;
    t.f.dialogs.onAsk = nullptr;
    t.f.dialogs.shown.clear();
    t.f.bench.PlugMeter();
    t.f.ctl.Rescan();  // the claim loads the records, keeping the unsaved table
    EXPECT_TRUE(t.f.dialogs.shown.empty());
    EXPECT_EQ(t.f.engine.Cal.Table(false), fresh);
    t.f.dialogs.answers = {true};
    t.form.Savecalibrationdata1Click();
    EXPECT_EQ(t.f.dialogs.Texts().back(), "Done.");
    EXPECT_EQ(t.f.bench.Meter().Records().Get(0).gain, fresh[kBasicEntry].Gain);
    EXPECT_EQ(t.f.engine.Cal.Table(false), fresh);
  }
}

TEST(CalibrationProcedureRuns, SaveThatFailsOnTheBench) {
  // The virtual meter stops taking writes after twelve records of the save
  // that follows a direct calibration (for good, until the read-back, or by
  // being unplugged): the box says what the meter holds; a later save from
  // the menu stores the table.
  struct Case {
    const char* name;
    std::function<void(TCalibrationRun&)> fault;
    std::string message;
    bool oldInMeter, asksOnClose;
  };
  const Case cases[] = {
      {"writes fail from the thirteenth on",
       [](TCalibrationRun& t) { t.f.bench.Meter().Records().SetWritesFailAfter(12); },
       std::string("Error writing calibration data x1\r\n") + kPartlyWrittenText, false, true},
      {"writes fail until the read-back",
       [](TCalibrationRun& t) {
         t.f.bench.Meter().Records().SetWritesFailAfter(12);
         t.onPass = [&t] {
           // The read-back has begun once the read position has left the
           // end where the last load left it.
           if (t.f.bench.Meter().Records().ReadPosition() < 28) t.f.bench.Meter().Records().SetWritesFailAfter(-1);
         };
       },
       std::string("Error writing calibration data x1\r\n") + kPutBackText, true, false},
      {"unplugged after twelve writes",
       [](TCalibrationRun& t) {
         t.onPass = [&t] {
           if (t.f.bench.Meter().Records().WritesReceived() == 12 && t.f.bench.MeterPlugged()) {
             t.f.bench.UnplugMeter();
             t.f.ctl.Rescan();
           }
         };
       },
       std::string("Meter disconnected while writing calibration data x1\r\n") + kUnpluggedText, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCalibrationRun t;
    const auto factory = t.f.bench.Meter().Records().Get(14);
    t.f.dialogs.answers = {true};
    // The fault is set once the question is answered (the dialogs answer
    // before the save writes).
    t.dlg.OnChange = [&t, &c, set = false]() mutable {
      if (!set && t.dlg.ModalResult == TModalResult::OK) {
        set = true;
        c.fault(t);
      }
    };
    t.form.Calibration1Click();
    ASSERT_EQ(t.dlg.ModalResult, TModalResult::OK);
    EXPECT_EQ(t.f.dialogs.shown.back(), (test::TShownBox{"Error", c.message}));
    const CalTable fresh = t.f.engine.Cal.Table(false);
    EXPECT_TRUE(t.form.MeterCal().CalX1Pending);
    EXPECT_TRUE(t.form.Savecalibrationdata1.Enabled);
    const auto r12 = t.f.bench.Meter().Records().Get(RecordOf(false, 11));
    EXPECT_EQ(r12.gain == fresh[11].Gain, !c.oldInMeter);
    EXPECT_EQ(t.f.bench.Meter().Records().Get(14).gain, factory.gain);
    t.f.dialogs.answers = {false};
    EXPECT_EQ(t.form.CanClose(), !c.asksOnClose);

    t.onPass = nullptr;
    t.f.bench.Meter().Records().SetWritesFailAfter(-1);
    t.f.bench.PlugMeter();
    t.f.ctl.Rescan();
    EXPECT_EQ(t.f.engine.Cal.Table(false), fresh);  // still the one in use
    t.f.dialogs.answers = {true};
    t.form.Savecalibrationdata1Click();
    EXPECT_EQ(t.f.dialogs.Texts().back(), "Done.");
    EXPECT_EQ(t.f.bench.Meter().Records().Get(14).gain, fresh[13].Gain);
    EXPECT_TRUE(t.form.CanClose());
  }
}

TEST(CalibrationProcedureRuns, CloseDuringTheSave) {
  // The save processes messages between records, so a close may come while
  // they move: it waits for the save's end and then comes again, and asks
  // as usual, No being the answer Enter gives.
  struct Case {
    const char* name;
    int writesFailAfter;  // -1: the save stores the table
    bool asks;
  };
  const Case cases[] = {
      {"a save that stores the table", -1, false},
      {"a save that stops after twelve records", 12, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCalibrationRun t;
    int closes = 0;
    t.form.OnCloseAgain = [&closes] { ++closes; };
    t.f.bench.Meter().Records().SetWritesFailAfter(c.writesFailAfter);
    std::optional<bool> closedDuring;
    size_t boxesBefore = 0, boxesAfter = 0;
    t.onPass = [&] {
      if (closedDuring || t.f.bench.Meter().Records().WritesReceived() != 5) return;
      boxesBefore = t.f.dialogs.shown.size();
      closedDuring = t.form.CanClose();
      boxesAfter = t.f.dialogs.shown.size();
    };
    t.f.dialogs.answers = {true};
    t.form.Calibration1Click();
    ASSERT_TRUE(closedDuring.has_value());
    EXPECT_FALSE(*closedDuring);
    EXPECT_EQ(boxesAfter, boxesBefore);  // nothing asked meanwhile
    EXPECT_EQ(closes, 0);                // not from inside the save's handlers
    t.f.window.Drain();
    EXPECT_EQ(closes, 1);
    t.f.dialogs.shown.clear();
    t.f.dialogs.askDefaults.clear();
    t.f.dialogs.answers = {false};
    EXPECT_EQ(t.form.CanClose(), !c.asks);
    if (!c.asks) {
      EXPECT_TRUE(t.f.dialogs.shown.empty());
      continue;
    }
    ASSERT_EQ(t.f.dialogs.shown.size(), 1u);
    EXPECT_EQ(t.f.dialogs.shown[0].text,
              "The meter may hold a partly written calibration table x1\r\n"
              "It would be used at the next start. Close the program anyway?");
    EXPECT_EQ(t.f.dialogs.askDefaults, std::vector<TAnswer>{TAnswer::No});
    t.f.window.Drain();
    EXPECT_EQ(closes, 1);  // a close refused by the user does not come again
  }
}

TEST(CalibrationProcedureRuns, TheWindowComesBack) {
  // Whatever way the procedure ends, the user's sweep mode, range, sweep
  // time, output level and overlay are as they were before it, and the next
  // Run sweeps as before.
  struct Case {
    const char* name;
    std::function<bool(TCalibrationRun&)> when;  // null: to the end
  };
  const Case cases[] = {
      {"cancel during the initial scan", [](TCalibrationRun& t) { return t.dlg.Progress >= 3; }},
      {"cancel during a measurement", [](TCalibrationRun& t) { return t.dlg.Progress >= 43; }},
      {"cancel during the resulting scan", [](TCalibrationRun& t) { return t.dlg.Progress >= 84; }},
      {"a finished calibration", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCalibrationRun t;
    TMainForm& form = t.form;
    form.FRAScreen->SetMarkerFreq(1, 1000);
    form.FRAScreen->SetMarkerFreq(2, 100000);
    form.SwGaugeBar.SetPosition(20);
    form.SineGaugeBar.SetPosition(100);
    // A frequency compensation of the user's sweep, on.
    t.f.engine.AllocTrace();
    const TChBuffer comp = NewChBuffer(LengthOf(t.f.engine.TraceBuf), 777);
    t.f.engine.CompBuf = comp;
    form.CompOnBtn.Enabled = true;
    t.f.Press(form.CompOnBtn);
    ASSERT_TRUE(form.CompOnBtn.IsDown());
    // An overlay of the user's own, shown.
    const TChBuffer overlay = NewChBuffer(LengthOf(t.f.engine.TraceBuf), -123456);
    t.f.engine.OverlayBuf = overlay;
    form.FRAScreen->Channels[1].Data = overlay;
    form.OvrOnBtn.Enabled = true;
    t.f.Press(form.OvrOnBtn);
    ASSERT_TRUE(form.AutoSweepBtn.IsDown());
    const double start = form.FRAScreen->Markers[1].Freq, stop = form.FRAScreen->Markers[2].Freq;
    if (c.when) t.cancelWhen = [&t, &c] { return c.when(t); };
    t.f.dialogs.answers = {false};
    form.Calibration1Click();
    EXPECT_EQ(t.dlg.ModalResult, c.when ? TModalResult::Cancel : TModalResult::OK);

    EXPECT_TRUE(form.AutoSweepBtn.IsDown());
    EXPECT_FALSE(form.SingleSweepBtn.IsDown());
    EXPECT_EQ(form.FRAScreen->Markers[1].Freq.load(), start);
    EXPECT_EQ(form.FRAScreen->Markers[2].Freq.load(), stop);
    EXPECT_EQ(form.SwGaugeBar.Position.load(), 20);
    EXPECT_EQ(form.SineGaugeBar.Position.load(), 100);
    EXPECT_TRUE(form.OvrOnBtn.IsDown());
    EXPECT_TRUE(form.FRAScreen->Channels[1].Visible);
    EXPECT_EQ(form.FRAScreen->Channels[1].Data, overlay);
    EXPECT_EQ(t.f.engine.OverlayBuf, overlay);
    EXPECT_TRUE(form.CompOnBtn.Enabled);
    EXPECT_TRUE(form.CompOnBtn.IsDown());
    // The emptied trace stays empty when the compensation is turned off.
    t.f.Press(form.CompOnBtn);
    EXPECT_FALSE(IsCompleteTrace(*t.f.engine.TraceBuf));
    EXPECT_EQ(t.f.engine.TraceBuf->Get(0), kEmptyPoint);
    EXPECT_FALSE(form.PeakBtn.Enabled);
    t.f.Press(form.CompOnBtn);
    // The next Run sweeps the user's range, not a fixed tone, and through
    // the user's compensation.
    t.f.Press(form.RunBtn);
    ASSERT_TRUE(t.f.engine.CompBuf);
    EXPECT_EQ(LengthOf(t.f.engine.CompBuf), LengthOf(comp));
    size_t same = 0;
    for (size_t i = 0; i < LengthOf(t.f.engine.CompBuf); ++i) same += t.f.engine.CompBuf->Get(i) == 777;
    EXPECT_EQ(same, LengthOf(comp));
    EXPECT_TRUE(form.CompOnBtn.IsDown());
    EXPECT_TRUE(t.f.engine.SweepActive);
    t.cancelWhen = nullptr;
    WaitMs(1000);
    EXPECT_GT(form.FRAScreen->Markers[0].Freq.load(), start);  // sweeping on
    EXPECT_LE(form.FRAScreen->Markers[0].Freq.load(), stop);
    EXPECT_EQ(t.f.engine.TraceLength(), 20 * 20 + 1);
    t.f.Press(form.RunBtn);
  }
}

TEST(CalibrationProcedureRuns, AMeterThatAnswersLateInOneLevelsWait) {
  // The meter's reads time out for a while in the middle of the readings:
  // a level that got too few fresh reports stops the procedure with a
  // message and nothing is stored or saved; one late report is no reason.
  struct Case {
    const char* name;
    int silentPasses;  // 50 ms periods without an answer
    bool stops;
  };
  const Case cases[] = {
      {"late for 2 s", 40, true},
      {"one late report", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCalibrationRun t;
    int silentFrom = -1, pass = 0;
    t.onPass = [&] {
      ++pass;
      if (silentFrom < 0 && t.dlg.Progress == 30) {
        silentFrom = pass;
        t.f.bench.Meter().SetReportsTimeOut(true);
      }
      if (silentFrom >= 0 && pass == silentFrom + c.silentPasses) t.f.bench.Meter().SetReportsTimeOut(false);
    };
    t.f.dialogs.answers = {true};
    t.form.Calibration1Click();
    ASSERT_GE(silentFrom, 0);
    if (c.stops) {
      EXPECT_EQ(t.dlg.ModalResult, TModalResult::Cancel);
      ASSERT_GE(t.stoppedMemo.size(), 2u);
      EXPECT_EQ(t.stoppedMemo[t.stoppedMemo.size() - 2], "Stopped: the meter did not answer in time.");
      EXPECT_EQ(t.stoppedMemo.back(), "Nothing was saved. Press <Cancel>.");
      EXPECT_EQ(t.f.engine.Cal.Table(false), t.before[0]);
      EXPECT_EQ(t.f.bench.Meter().Records().WritesReceived(), 0);
      EXPECT_TRUE(t.f.dialogs.shown.empty());
    } else {
      EXPECT_EQ(t.dlg.ModalResult, TModalResult::OK);
      EXPECT_NE(t.f.engine.Cal.Table(false), t.before[0]);
    }
  }
}

}  // namespace
}  // namespace selvane
