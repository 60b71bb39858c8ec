// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/output_level.h"
#include "form/trace_export.h"
#include "sim/bench_fixture.h"
#include "values/scales.h"

namespace selvane::sim {
namespace {

// Runs repeated sweeps from the run start until the second one is complete
// (the first carries the run start's settling from silence) and compares
// each of its points with the circuit's true level at the frequency the
// generator really produced for it: stored minus true level in dB.
std::vector<double> SweepErrors(TBenchFixture& f, int seconds) {
  EXPECT_TRUE(f.form.AutoSweepBtn.IsDown());
  f.RunWithSweepTime(seconds);
  EXPECT_TRUE(f.engine.Selgen.Present() && f.engine.Selmet.Present());
  const int n = f.engine.TraceLength();
  // The tuning word after every tick, and the tick at which each point was
  // stored, so a point is matched to the word sent five ticks before.
  std::vector<int32_t> words;
  std::vector<int> stored(n, -1);
  int rewinds = 0;
  bool wasRewound = false;
  for (int tick = 0; rewinds < 3 && tick < 3 * (n + 20); ++tick) {
    const int before = f.engine.PointIndex;
    f.Tick();
    words.push_back(static_cast<int32_t>(f.bench.Generator().State().tuningWord));
    if (f.engine.PointIndex > before && before >= 0 && before < n) stored[before] = tick;
    const bool rewound = f.engine.SettleCount == 3 && f.engine.PointIndex == -4;
    if (rewound && !wasRewound) ++rewinds;
    wasRewound = rewound;
  }
  EXPECT_EQ(rewinds, 3) << "two sweeps did not complete";
  const auto dut = f.bench.Device();
  const double vrms = static_cast<double>(CodeToAmplitude(f.form.SineGaugeBar.Position, 0.033f, 2.55f) / kSqrt2);
  const double clock = f.bench.Generator().TrueClockHz();
  std::vector<double> errors;
  for (int k = 0; k < n; ++k) {
    if (stored[k] < 5) return {};
    const double freq = clock * (words[stored[k] - 5] / TuningScale);
    const double truth = 20 * std::log10(vrms) + dut->GainDb(freq);
    errors.push_back(f.engine.TraceBuf->Get(k) / 100000.0 - truth);
  }
  return errors;
}

struct TSweepCase {
  const char* name;
  std::shared_ptr<const IDeviceUnderTest> dut;
  bool probe;   // the probe on the bench and ProbeBtn down
  int seconds;  // sweep time; 10 is the default
  double toleranceDb;
};

// The meter path smooths over about six ticks (the filter, the 33-entry ring
// and its FIR) while the sweep moves one point a tick, so a stored point
// mixes in its neighbours: exact for a flat response, nearly so for a
// straight slope, not at a sharp bend. Measured worst cases: flat 0.019 dB
// (half a count); RC low-pass at 100 s 0.027 dB, at the default 10 s
// 0.08 dB on the slope (the last point, at 15 MHz on that slope, 0.02 dB);
// RLC Q 2 at 100 s 0.057 dB, below 25 Hz, where one tuning step is 1-2 % of
// the frequency and the points bunch unevenly; RLC Q 2 at the default 10 s
// 0.34 dB at the peak.
TEST(BenchSweep, StoresTheTrueLevelAtEachPointsFrequency) {
  const TSweepCase cases[] = {
      {"through", MakeThrough(), false, 10, 0.05},
      {"20 dB attenuator", MakeAttenuator20Db(), false, 10, 0.05},
      {"through, 10:1 probe", MakeThrough(), true, 10, 0.05},
      {"RC low-pass 1 kHz, 100 s", MakeRcLowPass(1000), false, 100, 0.05},
      {"RC low-pass 1 kHz, default sweep", MakeRcLowPass(1000), false, 10, 0.09},
      {"RLC Q 2, 100 s", MakeRlcBandPass(10000, 2), false, 100, 0.06},
      {"RLC Q 2, default sweep", MakeRlcBandPass(10000, 2), false, 10, 0.35},
  };
  for (const TSweepCase& c : cases) {
    TBenchFixture f;
    f.bench.SetDevice(c.dut);
    f.bench.SetProbe(c.probe);
    if (c.probe) f.Press(f.form.ProbeBtn);
    const std::vector<double> e = SweepErrors(f, c.seconds);
    ASSERT_EQ(static_cast<int>(e.size()), c.seconds * 20 + 1) << c.name;
    double worst = 0;
    size_t at = 0;
    for (size_t k = 0; k < e.size(); ++k) {
      if (std::abs(e[k]) > std::abs(worst)) worst = e[k], at = k;
    }
    EXPECT_LE(std::abs(worst), c.toleranceDb) << c.name << ": point " << at;
  }
}

// The same sweep without the meter's detector lag stores every point about
// two thirds of a point late, which the slopes of the band-pass show.
TEST(BenchSweep, AMeterWithoutLagReadsBehindOnTheSlopes) {
  TBenchFixture f;
  f.bench.SetDevice(MakeRlcBandPass(10000, 2));
  f.bench.Meter().SetLagReports(0);
  const std::vector<double> e = SweepErrors(f, 10);
  ASSERT_EQ(e.size(), 201u);
  EXPECT_GT(e[30], 0.2);    // rising slope: the later, higher point mixed in
  EXPECT_LT(e[170], -0.2);  // falling slope
}

// Ticks until the sequencer rewinds (a sweep complete, or the run start's
// restart) and returns the trace as it then stands.
std::vector<int32_t> TraceAtNextRewind(TBenchFixture& f) {
  for (int tick = 0; tick < 5000; ++tick) {
    f.Tick();
    if (f.engine.SettleCount == 3 && f.engine.PointIndex == -4) break;
  }
  const TChArray& t = *f.engine.TraceBuf;
  std::vector<int32_t> v;
  for (size_t k = 0; k < t.Size(); ++k) v.push_back(t.Get(k));
  return v;
}

// Largest difference between two traces of one length, dB.
double WorstDifferenceDb(const std::vector<int32_t>& a, const std::vector<int32_t>& b, size_t from = 0) {
  EXPECT_EQ(a.size(), b.size());
  double worst = 0;
  for (size_t k = from; k < a.size() && k < b.size(); ++k)
    worst = std::max(worst, std::abs(static_cast<double>(a[k]) - b[k]) / 100000.0);
  return worst;
}

// Without noise, sweeps of one device at one level store the same points:
// every rewind starts the ring's five-tick write pattern in the same phase
// (it had drifted by four ticks a sweep, moving every point against the
// ticks by up to a fifth of a point: 0.18 dB apart on the RLC skirts). Only
// the first points of the first sweep differ, by what the filter still
// remembers of the silence before the run (0.008 dB at point 0, 0.003 dB at
// point 1, 0.0002 dB at point 3).
TEST(BenchSweep, RepeatedSweepsStoreTheSamePoints) {
  TBenchFixture f;
  f.bench.SetDevice(MakeRlcBandPass(10000, 2));
  f.PlugBoth();
  f.Press(f.form.SingleSweepBtn);
  f.Press(f.form.RunBtn);
  TraceAtNextRewind(f);  // the run start
  const std::vector<int32_t> single = TraceAtNextRewind(f);
  f.Tick(5);
  ASSERT_FALSE(f.form.RunBtn.IsDown());
  f.Press(f.form.AutoSweepBtn);
  f.Press(f.form.RunBtn);
  TraceAtNextRewind(f);
  for (int sweep = 1; sweep <= 5; ++sweep) {
    const std::vector<int32_t> again = TraceAtNextRewind(f);
    EXPECT_LE(WorstDifferenceDb(single, again, 5), 0.001) << "Auto sweep " << sweep;
    EXPECT_LE(WorstDifferenceDb(single, again), 0.01) << "Auto sweep " << sweep;
  }
}

// A pause, or a hold (a box open, a slider pressed) that the sweep goes on
// from, leaves the generator at one frequency while the meter path settles
// on it. Each point after the resume must be stored as an uninterrupted
// sweep stores it: the resume steps back and approaches it again.
TEST(BenchSweep, AResumedSweepStoresWhatAnUninterruptedOneStores) {
  const auto sweep = [](int interruption) {
    TBenchFixture f;
    f.bench.SetDevice(MakeRlcBandPass(10000, 2));
    f.form.SineGaugeBar.SetPosition(LevelToCode(0.69, 0.033f, 2.55f));
    f.PlugBoth();
    f.Press(f.form.RunBtn);
    TraceAtNextRewind(f);
    TraceAtNextRewind(f);  // one whole sweep: the next one is interrupted
    f.Tick(100);           // 5 s in, on the rising skirt
    if (interruption == 1) {
      f.Press(f.form.PauseBtn);
      f.Tick(80);
      f.Press(f.form.PauseBtn);
    } else if (interruption == 2) {
      TEngine::THold hold(f.engine);
      f.Tick(80);
    }
    return TraceAtNextRewind(f);
  };
  const std::vector<int32_t> clean = sweep(0);
  EXPECT_LE(WorstDifferenceDb(clean, sweep(1)), 0.00002) << "paused for 4 s";
  EXPECT_LE(WorstDifferenceDb(clean, sweep(2)), 0.00002) << "held for 4 s";
}

// The output lowered from 1.00 to 0.79 Vrms halfway through an Auto sweep of
// a through connection: the sweep starts again, the trace emptied and its
// tools withdrawn until a sweep at the new level is complete; the same
// change with Run up marks the trace for the next run.
TEST(BenchSweep, AnOutputLevelChangeRestartsTheSweep) {
  TBenchFixture f;
  f.PlugBoth();
  f.Press(f.form.RunBtn);
  TraceAtNextRewind(f);
  TraceAtNextRewind(f);
  ASSERT_TRUE(f.form.PeakBtn.Enabled);
  f.Tick(110);
  f.form.SineGaugeBar.SetPosition(LevelToCode(0.79, 0.033f, 2.55f));
  for (TSpeedButton* b : {&f.form.OvrSetBtn, &f.form.CompSetBtn, &f.form.ZoomFitBtn, &f.form.PeakBtn})
    EXPECT_FALSE(b->Enabled) << b->Caption;
  f.Tick();
  EXPECT_EQ(f.engine.PointIndex, -4) << "rewound";
  EXPECT_EQ(f.engine.TraceBuf->Get(50), kEmptyPoint);
  const std::vector<int32_t> trace = TraceAtNextRewind(f);
  EXPECT_TRUE(f.form.PeakBtn.Enabled);
  const double level = 20 * std::log10(static_cast<double>(
                                CodeToAmplitude(f.form.SineGaugeBar.Position, 0.033f, 2.55f) / kSqrt2));
  for (size_t k = 0; k < trace.size(); ++k) ASSERT_NEAR(trace[k] / 100000.0, level, 0.03) << "point " << k;

  // A change that reaches the window after the tick ended a sweep, before
  // the window saw the end: the trace is about to be emptied, so its tools
  // stay off.
  while (f.engine.PointIndex < static_cast<int32_t>(trace.size())) f.Tick();
  while (f.engine.PointIndex != -4) f.timer.Fire();
  f.form.SineGaugeBar.SetPosition(LevelToCode(1.0, 0.033f, 2.55f));
  f.window.Drain();
  EXPECT_FALSE(f.form.PeakBtn.Enabled);
  EXPECT_TRUE(f.engine.TraceStale);
  f.Tick(6);  // the settle, then the restart
  EXPECT_EQ(f.engine.TraceBuf->Get(150), kEmptyPoint) << "the points of the old level are gone";

  f.Press(f.form.RunBtn);  // Run up
  f.Tick();
  f.form.SineGaugeBar.SetPosition(LevelToCode(0.5, 0.033f, 2.55f));
  EXPECT_TRUE(f.engine.TraceStale) << "the next run starts with an empty trace";
}

// The compensation does not depend on the output level (its offsets are
// taken from the trace less its baseline): a level change restarts the sweep
// but keeps it on. The export of a trace finished before a change with Run up
// names the level it was measured at.
TEST(BenchSweep, ALevelChangeKeepsTheCompensationAndTheExportNamesTheTracesLevel) {
  TBenchFixture f;
  f.bench.SetDevice(MakeRlcBandPass(10000, 2));
  f.PlugBoth();
  f.Press(f.form.RunBtn);
  TraceAtNextRewind(f);
  TraceAtNextRewind(f);
  f.Press(f.form.CompSetBtn);
  ASSERT_TRUE(f.form.CompOnBtn.IsDown());
  f.Tick(50);
  f.form.SineGaugeBar.SetPosition(LevelToCode(0.5, 0.033f, 2.55f));
  EXPECT_TRUE(f.form.CompOnBtn.IsDown());
  EXPECT_TRUE(f.form.CompOnBtn.Enabled);
  TraceAtNextRewind(f);  // the restart
  const std::vector<int32_t> trace = TraceAtNextRewind(f);
  // Flat, as a compensated sweep of the same device reads (uncompensated the
  // band-pass spans some 40 dB), 6 dB lower than the one it was set from.
  for (size_t k = 5; k < trace.size(); ++k)
    ASSERT_NEAR(trace[k] / 100000.0, trace[100] / 100000.0, 0.3) << "point " << k << ": flat, compensated";

  TraceAtNextRewind(f);
  f.Press(f.form.RunBtn);  // Run up on a finished trace at 0.5 Vrms
  f.Tick();
  const std::string before = TraceExportText(f.form, "today", TLevelReference::ReOneVolt);
  const std::string beforeReOutput = TraceExportText(f.form, "today", TLevelReference::ReOutput);
  f.form.SineGaugeBar.SetPosition(LevelToCode(1.0, 0.033f, 2.55f));
  f.Press(f.form.ProbeBtn);
  EXPECT_EQ(TraceExportText(f.form, "today", TLevelReference::ReOneVolt), before);
  EXPECT_EQ(TraceExportText(f.form, "today", TLevelReference::ReOutput), beforeReOutput);
}

// An instrument that comes or goes ends the trace's source: the next run
// (Demo or real) starts on an empty trace, so no trace is half Demo and half
// readings. (A full real sweep, the meter pulled out, a Demo run of 5 s:
// the Demo's points were drawn and exported under the real ones' tail.)
TEST(BenchSweep, ATraceNeverMixesTheDemoWithReadings) {
  struct Case {
    const char* name;
    std::function<void(TBenchFixture&)> change;
  };
  const Case cases[] = {
      {"meter unplugged",
       [](TBenchFixture& f) {
         f.bench.UnplugMeter();
         f.ctl.Rescan();
       }},
      {"generator unplugged",
       [](TBenchFixture& f) {
         f.bench.UnplugGenerator();
         f.ctl.Rescan();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBenchFixture f;
    f.bench.SetDevice(MakeRcLowPass(1000));
    f.PlugBoth();
    f.Press(f.form.RunBtn);
    TraceAtNextRewind(f);
    TraceAtNextRewind(f);
    c.change(f);
    ASSERT_FALSE(f.form.RunBtn.IsDown());
    EXPECT_TRUE(f.form.Exporttrace1.Enabled) << "the finished trace stays to be looked at";
    // ... and its export says it was measured, not a Demo, though one is missing now.
    EXPECT_EQ(TraceExportText(f.form, "today").find("Calibration: Demo"), std::string::npos);
    f.Press(f.form.RunBtn);  // Demo now
    ASSERT_EQ(f.form.RunBtn.Caption, "Demo");
    f.Tick(100);
    f.Press(f.form.RunBtn);
    f.Tick();
    EXPECT_EQ(f.engine.TraceBuf->Get(LengthOf(f.engine.TraceBuf) - 1), kEmptyPoint);
    EXPECT_FALSE(f.form.PeakBtn.Enabled);
    EXPECT_FALSE(f.form.OvrSetBtn.Enabled);
  }
}

}  // namespace
}  // namespace selvane::sim
