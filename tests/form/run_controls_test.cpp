// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "values/value_texts.h"
#include "link/generator_words.h"
#include "support/form_fixture.h"
#include "support/idle_ports.h"
#include "support/recording_generator.h"
#include "support/demo_level.h"

namespace selvane {
namespace {

using test::TFormFixture;

TEST(RunControls, RunCaptionFollowsTheInstruments) {
  struct Case {
    bool gen, met;
    const char* caption;
  };
  for (Case c : {Case{false, false, "Demo"}, {true, false, "Demo"}, {false, true, "Demo"}, {true, true, "Run"}}) {
    TFormFixture f;
    f.engine.Selgen.Claim(c.gen ? &test::IdleGenerator() : nullptr);
    f.engine.Selmet.Claim(c.met ? &test::IdleMeter() : nullptr);
    f.Press(f.form.RunBtn);
    EXPECT_EQ(f.form.RunBtn.Caption, c.caption);
    EXPECT_FALSE(f.form.SaveScr.Enabled);
    EXPECT_FALSE(f.form.UtilitiesMenu.Enabled);
    EXPECT_EQ(f.form.RunBtn.FontColor, clFuchsia);
    f.Press(f.form.RunBtn);
    EXPECT_EQ(f.form.RunBtn.Caption, "Run");
    EXPECT_TRUE(f.form.SaveScr.Enabled);
    EXPECT_EQ(f.form.UtilitiesMenu.Enabled, c.gen && c.met);
  }
}

TEST(RunControls, FrequencyEntry) {
  struct Case {
    const char* text;
    bool valid;
    double freq;
  };
  const Case cases[] = {{"1e3", true, 1000},
                        {" 1000 ", true, 1000},
                        {"15000000", true, 15000000},
                        {"5k", true, 5000},
                        {"2.2M", true, 2200000},
                        {"1.5 MHz", true, 1500000},
                        {"470 Hz", true, 470},
                        {"12.35 KHz", true, 12350},
                        {"1,5", false, 0},
                        {"abc", false, 0},
                        {"", false, 0},
                        {"9.99", false, 0},
                        {"15000000.037", false, 0},
                        {"16M", false, 0},
                        {".", false, 0},
                        {"e5", false, 0},
                        {"-.", false, 0},
                        {".e3", false, 0},
                        {"1.5 mHz", false, 0},
                        {"5m", false, 0}};
  for (const Case& c : cases) {
    TFormFixture f;
    const double stopBefore = f.screen.Markers[2].Freq;
    f.dialogs.inputs.push_back(c.text);
    f.form.FSetBtnClick(2);
    ASSERT_EQ(f.dialogs.prefilled.size(), 1u);
    EXPECT_EQ(f.dialogs.prefilled[0], "15000000.037");
    EXPECT_EQ(f.dialogs.shown[0].caption, "Enter stop frequency value");
    EXPECT_EQ(f.dialogs.shown[0].text, "Stop frequency value in Hz:");
    if (c.valid) {
      EXPECT_NEAR(f.screen.Markers[2].Freq, c.freq, 0.1) << c.text;
      EXPECT_TRUE(f.engine.TraceInvalid);
      EXPECT_EQ(f.dialogs.shown.size(), 1u) << c.text;
    } else {
      EXPECT_EQ(f.screen.Markers[2].Freq, stopBefore) << c.text;
      ASSERT_EQ(f.dialogs.shown.size(), 2u) << c.text;
      EXPECT_EQ(f.dialogs.shown[1].caption, "Error");
      EXPECT_EQ(f.dialogs.shown[1].text,
                "Invalid frequency value\r\n"
                "Accepted: 10 Hz to 15 MHz, in Hz or with the prefix k or M (470, 5k, 2.2M, 1.5 MHz).")
          << c.text;
    }
  }
}

// A start at or above the stop, or a stop at or below the start, is refused
// and the message names what is accepted; one generator step apart is enough.
// (Start 1000 Hz over a stop of 100 Hz once gave an empty graph without a word.)
TEST(RunControls, ARangeEndMustStayInsideTheOther) {
  struct Case {
    const char* name;
    const char* stop;   // entered first
    const char* start;  // entered second
    const char* error;  // nullptr: both taken
  };
  const Case cases[] = {
      {"start above the stop", "100", "1000",
       "The start frequency must lie below the stop frequency, 100.024 Hz.\r\nAccepted: 10 Hz to 99.838 Hz."},
      {"start equal to the stop", "1k", "1000",
       "The start frequency must lie below the stop frequency, 1000.054 Hz.\r\nAccepted: 10 Hz to 999.868 Hz."},
      {"start within half a step of the stop", "100", "100.1",
       "The start frequency must lie below the stop frequency, 100.024 Hz.\r\nAccepted: 10 Hz to 99.838 Hz."},
      {"start one step below the stop, as the message offers it", "100", "99.838", nullptr},
      {"start on the stop at 15 MHz", "15M", "15M",
       "The start frequency must lie below the stop frequency, 15000000.037 Hz.\r\n"
       "Accepted: 10 Hz to 14999999.851 Hz."},
  };
  for (const Case& c : cases) {
    TFormFixture f;
    f.dialogs.inputs.push_back(c.stop);
    f.form.FSetBtnClick(2);
    const double stop = f.screen.Markers[2].Freq, start = f.screen.Markers[1].Freq;
    ASSERT_EQ(f.dialogs.shown.size(), 1u) << c.name;  // the stop was taken
    f.engine.TraceInvalid = false;
    f.dialogs.inputs.push_back(c.start);
    f.form.FSetBtnClick(1);
    if (!c.error) {
      EXPECT_EQ(f.dialogs.shown.size(), 2u) << c.name;
      EXPECT_EQ(f.screen.Markers[1].TuningWord, f.screen.Markers[2].TuningWord - 1) << c.name;
      continue;
    }
    ASSERT_EQ(f.dialogs.shown.size(), 3u) << c.name;
    EXPECT_EQ(f.dialogs.shown[2], (test::TShownBox{"Error", std::string("Invalid frequency value\r\n") + c.error}))
        << c.name;
    EXPECT_EQ(f.screen.Markers[1].Freq, start) << c.name;
    EXPECT_EQ(f.screen.Markers[2].Freq, stop) << c.name;
    EXPECT_FALSE(f.engine.TraceInvalid) << c.name;
  }

  // The stop, likewise, above the start.
  struct StopCase {
    const char* start;
    const char* stop;
    const char* error;
  };
  const StopCase stopCases[] = {
      {"10", "10",
       "The stop frequency must lie above the start frequency, 10.058 Hz.\r\nAccepted: 10.245 Hz to 15 MHz."},
      {"1000", "999",
       "The stop frequency must lie above the start frequency, 1000.054 Hz.\r\n"
       "Accepted: 1000.240 Hz to 15 MHz."},
      {"1000", "1000.240", nullptr},
  };
  for (const StopCase& c : stopCases) {
    TFormFixture f;
    f.dialogs.inputs.push_back(c.start);
    f.form.FSetBtnClick(1);
    f.dialogs.inputs.push_back(c.stop);
    const double stop = f.screen.Markers[2].Freq;
    f.form.FSetBtnClick(2);
    if (!c.error) {
      EXPECT_EQ(f.dialogs.shown.size(), 2u) << c.stop;
      EXPECT_EQ(f.screen.Markers[2].TuningWord, f.screen.Markers[1].TuningWord + 1) << c.stop;
      continue;
    }
    ASSERT_EQ(f.dialogs.shown.size(), 3u) << c.stop;
    EXPECT_EQ(f.dialogs.shown[2].text, std::string("Invalid frequency value\r\n") + c.error);
    EXPECT_EQ(f.screen.Markers[2].Freq, stop) << c.stop;
  }
}

// With the stop at the lowest start no start fits: the message says what to do.
TEST(RunControls, NoStartFitsBelowAStopAtTheBottom) {
  TFormFixture f;
  f.screen.SetMarkerFreq(2, 10);  // only a zoom onto one pixel gets here
  f.dialogs.inputs.push_back("10");
  f.form.FSetBtnClick(1);
  ASSERT_EQ(f.dialogs.shown.size(), 2u);
  EXPECT_EQ(f.dialogs.shown[1].text,
            "Invalid frequency value\r\nThe start frequency must lie below the stop frequency, 10.058 Hz.\r\n"
            "Raise the stop first.");
}

TEST(RunControls, RangeEntryDuringARunHoldsTheSweepThenRestartsIt) {
  TFormFixture f;
  f.Press(f.form.RunBtn);
  f.Tick(250);  // one sweep complete: tools enabled
  ASSERT_TRUE(f.form.CompSetBtn.Enabled);
  const int32_t index = f.engine.PointIndex;
  bool heldWhileOpen = false;
  f.dialogs.onInput = [&] {
    f.Tick(5);  // ticks go on while the box is open, the sweep stands still
    heldWhileOpen = f.engine.EngineHold && f.engine.PointIndex == index;
  };
  f.dialogs.inputs.push_back("100");
  f.form.FSetBtnClick(1);
  EXPECT_TRUE(heldWhileOpen);
  EXPECT_FALSE(f.engine.EngineHold);
  EXPECT_TRUE(f.engine.SweepRestart);
  EXPECT_FALSE(f.form.CompSetBtn.Enabled);
  EXPECT_FALSE(f.form.OvrSetBtn.Enabled);
  EXPECT_FALSE(f.form.ZoomFitBtn.Enabled);
  f.dialogs.onInput = nullptr;
  f.Tick();
  EXPECT_EQ(f.engine.PointIndex, -4);
  EXPECT_NEAR(f.screen.Markers[0].Freq, 100, 0.2);
  for (size_t k = 0; k < LengthOf(f.engine.TraceBuf); ++k) EXPECT_EQ(f.engine.TraceBuf->Get(k), kEmptyPoint);
}

TEST(RunControls, CancelledEntryReleasesTheHold) {
  TFormFixture f;
  f.Press(f.form.RunBtn);
  f.dialogs.inputs.push_back(std::nullopt);
  f.form.FSetBtnClick(1);
  EXPECT_FALSE(f.engine.EngineHold);
  EXPECT_FALSE(f.engine.SweepRestart);
}

TEST(RunControls, RangeLock) {
  TFormFixture f;
  f.Press(f.form.FreqCurBtn);
  f.Press(f.form.LvlCurBtn);
  f.Press(f.form.RLockBtn);
  EXPECT_FALSE(f.screen.RangeUnlocked);
  EXPECT_FALSE(f.form.FStartBtn.Enabled);
  EXPECT_FALSE(f.form.FStopBtn.Enabled);
  EXPECT_TRUE(f.form.ZoomAreaBtn.Enabled);  // the level cursors still zoom
  EXPECT_EQ(f.form.ZoomAreaBtn.FontColor, clRed);
  EXPECT_EQ(f.form.ZoomAllBtn.FontColor, clRed);
  EXPECT_EQ(f.form.RLockBtn.FontColor, clFuchsia);
  f.Press(f.form.RLockBtn);
  EXPECT_TRUE(f.screen.RangeUnlocked);
  EXPECT_TRUE(f.form.FStartBtn.Enabled);
  EXPECT_EQ(f.form.ZoomAllBtn.FontColor, clPurple);
}

TEST(RunControls, SweepTimeSlider) {
  TFormFixture f;
  EXPECT_EQ(f.form.SwTimeLabel.Caption, "Sweep time:  10 s");
  f.form.SwGaugeBar.SetPosition(100);
  EXPECT_EQ(f.form.SwTimeLabel.Caption, "Sweep time: 100 s");
  f.form.SwGaugeBarMouseUp(true);  // Run up: only the label and the flag
  EXPECT_EQ(LengthOf(f.engine.TraceBuf), 201u);
  EXPECT_TRUE(f.engine.TraceInvalid);

  f.Press(f.form.RunBtn);  // the trace is reallocated at the run start
  EXPECT_EQ(LengthOf(f.engine.TraceBuf), 2001u);
  f.Tick(30);
  f.form.SwGaugeBarMouseDown(true);
  EXPECT_TRUE(f.engine.EngineHold);
  const int32_t index = f.engine.PointIndex;
  f.form.SwGaugeBar.SetPosition(1);
  f.Tick(5);
  EXPECT_EQ(f.engine.PointIndex, index);
  f.form.SwGaugeBarMouseUp(true);
  EXPECT_EQ(LengthOf(f.engine.TraceBuf), 21u);
  EXPECT_EQ(f.screen.Channels[0].Data, f.engine.TraceBuf);
  EXPECT_FALSE(f.engine.EngineHold);
  EXPECT_TRUE(f.engine.SweepRestart);
}

TEST(RunControls, PauseThenBothModesReleased) {
  TFormFixture f;
  f.Press(f.form.RunBtn);
  f.Tick(20);
  f.Press(f.form.PauseBtn);
  f.Press(f.form.AutoSweepBtn);
  EXPECT_TRUE(f.form.PauseBtn.IsDown());
  EXPECT_FALSE(f.form.PauseBtn.Enabled);
  const double counts = f.engine.MeterCounts;
  f.Tick(10);
  EXPECT_EQ(f.engine.MeterCounts, counts);  // the signal chain stays frozen
  f.Press(f.form.RunBtn);                   // Run up releases Pause
  EXPECT_FALSE(f.form.PauseBtn.IsDown());
  EXPECT_EQ(f.form.PauseBtn.FontColor, clPurple);
}

TEST(RunControls, OutputSlider) {
  TFormFixture f;
  EXPECT_EQ(f.form.SineGaugeBar.Position, 140);
  EXPECT_EQ(f.form.OutLevelLabel.Caption, "Output: 1.00 Vrms");
  f.engine.OutLevelChanged = false;
  f.form.SineGaugeBar.SetPosition(140);  // the same position: no change
  EXPECT_FALSE(f.engine.OutLevelChanged);
  f.form.SineGaugeBar.SetPosition(255);
  EXPECT_EQ(f.form.OutLevelLabel.Caption, "Output: 1.80 Vrms");
  EXPECT_TRUE(f.engine.OutLevelChanged);
}

TEST(RunControls, HiddenCreditNeedsTheOriginClick) {
  TFormFixture f;
  const std::string maker = f.form.AboutMakerLabel.Caption;
  f.dialogs.inputs.push_back("abc");
  f.form.FSetBtnClick(1);
  EXPECT_EQ(f.form.AboutMakerLabel.Caption, maker);
  f.form.OriginClicked = true;
  f.dialogs.inputs.push_back("abc");
  f.form.FSetBtnClick(1);
  EXPECT_EQ(f.form.AboutMakerLabel.Caption, "Selvane was built at the bench by its founding engineers, 2026");
}

TEST(Readout, EverySeventhRefreshInTheChosenUnit) {
  TFormFixture f;
  f.form.RefreshScreen();
  EXPECT_EQ(f.form.LGVPanel.Caption, "");  // no meter, Run up
  f.engine.Selmet.Claim(&test::IdleMeter());
  std::vector<std::string> captions;
  for (int i = 0; i < 15; ++i) {
    f.engine.MeterCounts = 1000 + i;
    f.form.RefreshScreen();
    captions.push_back(f.form.LGVPanel.Caption);
  }
  // Updated on the 1st, 8th and 15th refresh.
  const double g = 0.042268283665180206, o = -107.63379669189453;
  auto volts = [&](double counts) { return VoltToText(std::pow(10.0, (g * counts + o) / 20)); };
  EXPECT_EQ(captions[0], volts(1000));
  EXPECT_EQ(captions[6], volts(1000));
  EXPECT_EQ(captions[7], volts(1007));
  EXPECT_EQ(captions[14], volts(1014));

  f.Press(f.form.IndBVBtn);
  EXPECT_EQ(f.form.IndBVBtn.FontColor, clFuchsia);
  EXPECT_EQ(f.form.InVrmsBtn.FontColor, clPurple);
  EXPECT_FALSE(f.form.InVrmsBtn.IsDown());
  f.Press(f.form.IndBVBtn);  // one of the pair always stays down
  EXPECT_TRUE(f.form.IndBVBtn.IsDown());
  f.form.ReadoutDivider = 0;
  f.engine.MeterCounts = 2000;
  f.form.RefreshScreen();
  EXPECT_EQ(f.form.LGVPanel.Caption, DbToText(g * 2000 + o) + "V");
  EXPECT_EQ(f.form.LGVPanel.FontColor, clAqua);
}

TEST(Readout, RedAboveTheDirectInputLimitAlsoWithTheProbe) {
  struct Case {
    double counts;
    bool probe;
    TColor color;
  };
  for (Case c : {Case{2571, false, clAqua}, {2572, false, clRed}, {2571, true, clAqua}, {2572, true, clRed}}) {
    TFormFixture f;
    f.engine.Selmet.Claim(&test::IdleMeter());
    f.form.ProbeBtn.Down = c.probe;
    f.engine.MeterCounts = c.counts;
    f.Press(f.form.IndBVBtn);
    f.form.RefreshScreen();
    EXPECT_EQ(f.form.LGVPanel.FontColor, c.color) << c.counts << " " << c.probe;
    const double offset = c.probe ? -87.63379669189453 : -107.63379669189453;
    EXPECT_EQ(f.form.LGVPanel.Caption, DbToText(0.042268283665180206 * c.counts + offset) + "V");
  }
}

TEST(TickHold, AHeldTickRunsNot) {
  TFormFixture f;
  test::TRecordingGenerator gen;
  f.engine.Selgen.Claim(&gen);
  f.Press(f.form.RunBtn);
  const int refreshes = f.window.refreshes;
  const uint32_t tries = f.engine.TicksRun;
  const uint32_t sections = f.engine.TicksEnded;
  {
    TEngine::THold park(f.engine, THoldScope::WholeTick);
    f.Tick(10);
    EXPECT_EQ(f.window.refreshes, refreshes + 10);  // the window goes on
    EXPECT_EQ(f.engine.TicksEnded, sections);
    EXPECT_TRUE(gen.words.empty());
    EXPECT_EQ(f.engine.TicksRun, tries + 10);
    EXPECT_TRUE(f.engine.EngineHold.TickHeld());
  }
  f.Tick();
  EXPECT_GT(f.engine.TicksEnded, sections);
  EXPECT_FALSE(gen.words.empty());
  EXPECT_FALSE(f.engine.EngineHold.TickHeld());
}

// Tick holds nest: the ticks come back when the last of them ends.
TEST(TickHold, NestedHoldsCount) {
  TFormFixture f;
  std::optional<TEngine::THold> outer, inner;
  const uint32_t sections = f.engine.TicksEnded;
  outer.emplace(f.engine, THoldScope::WholeTick);
  inner.emplace(f.engine, THoldScope::WholeTick);
  f.Tick(3);
  EXPECT_EQ(f.engine.TicksEnded, sections);
  outer.reset();  // not the last: the other still holds
  f.Tick(3);
  EXPECT_EQ(f.engine.TicksEnded, sections);
  inner.reset();
  f.Tick();
  EXPECT_GT(f.engine.TicksEnded, sections);
}

TEST(GeneratorWords, FirstRunningTickWithoutASweepMode) {
  TFormFixture f;
  test::TRecordingGenerator gen;
  f.engine.Selgen.Claim(&gen);
  f.engine.SelgenInitPending = true;
  f.Press(f.form.AutoSweepBtn);  // no sweep mode
  f.Press(f.form.RunBtn);
  f.Tick();
  EXPECT_EQ(gen.Take(), (std::vector<uint32_t>{CmdRun(true), CmdLevel(140), kCmdSetup, 0x400014, 0xC000F9}));
  EXPECT_EQ(f.engine.LastTuningWord, 0x14F9);
  f.engine.SetGenFreq(1001);
  f.engine.FreqResync = false;  // a small step goes as one fine word
  f.screen.SetMarkerFreq(0, 1001);
  f.engine.SendFreq();
  EXPECT_EQ(gen.Take(), (std::vector<uint32_t>{0xC00005}));
  f.screen.SetMarkerFreq(0, 1000);
  f.engine.SendFreq();
  EXPECT_EQ(gen.Take(), (std::vector<uint32_t>{0xBFFFFB}));
  f.Press(f.form.RunBtn);
  f.Tick();
  EXPECT_EQ(gen.Take(), (std::vector<uint32_t>{CmdStop1(false), kCmdStop2, kCmdStop3, CmdRun(false)}));
}

// A word the generator did not take is asked for again by the next tick,
// the run word before any word of the run.
TEST(GeneratorWords, ALostWordIsSentAgainAtTheNextTick) {
  struct Case {
    const char* name;
    bool runUp;                               // Run released before: the word lost is the run's first
    std::function<void(TFormFixture&)> lose;  // runs with the next word set to fail
    std::vector<uint32_t> again;
  };
  const Case cases[] = {
      {"level", false, [](TFormFixture& f) { f.form.SineGaugeBar.SetPosition(100); }, {CmdLevel(100)}},
      {"setup", false, [](TFormFixture& f) { f.engine.SelgenInitPending = true; }, {kCmdSetup}},
      {"run", true, [](TFormFixture& f) { f.Press(f.form.RunBtn); }, {CmdRun(true), CmdLevel(140), 0x400014, 0xC000F9}},
  };
  for (const Case& c : cases) {
    TFormFixture f;
    test::TRecordingGenerator gen;
    f.engine.Selgen.Claim(&gen);
    f.Press(f.form.AutoSweepBtn);  // no sweep mode: no frequency steps in between
    f.Press(f.form.RunBtn);
    f.Tick();
    if (c.runUp) {
      f.Press(f.form.RunBtn);
      f.Tick();
    }
    gen.Take();
    gen.failures = 1;
    c.lose(f);
    f.Tick();
    EXPECT_TRUE(gen.Take().empty()) << c.name << ": lost";
    f.Tick();
    EXPECT_EQ(gen.Take(), c.again) << c.name;
    f.Tick();
    EXPECT_TRUE(gen.Take().empty()) << c.name << ": once";
  }
}

// A generator claimed and running for a while, the words so far taken.
void RunFor(TFormFixture& f, test::TRecordingGenerator& gen, int ticks) {
  f.engine.Selgen.Claim(&gen);
  f.Press(f.form.RunBtn);
  f.Tick(ticks);
  gen.Take();
}

TEST(FormClose, StopsTheTimerThenSendsTheClosingSequenceOnce) {
  TFormFixture f;
  test::TRecordingGenerator gen;
  RunFor(f, gen, 30);
  bool drained = false;
  f.form.FormClose([&] {
    drained = true;
    f.window.Drain();
  });
  EXPECT_TRUE(drained);
  EXPECT_FALSE(f.timer.running);
  EXPECT_FALSE(f.engine.Selgen.Present());
  EXPECT_EQ(gen.Take(), (std::vector<uint32_t>{0x102100, 0x40000, 0x20000, 0x10000, 0}));
  f.Tick(5);  // the timer is stopped: nothing more
  EXPECT_TRUE(gen.words.empty());
  f.form.FormDestroy();
  EXPECT_EQ(f.engine.TraceBuf, nullptr);
}

TEST(FormClose, AGeneratorThatDoesNotAnswerCostsOneClosingWord) {
  // Each word to a silent generator waits out the transfer's bound: the
  // close tries one and sends no more after it fails.
  TFormFixture f;
  test::TRecordingGenerator gen;
  RunFor(f, gen, 3);
  gen.failures = 100;
  f.form.FormClose([&] { f.window.Drain(); });
  EXPECT_EQ(gen.failures, 99);
  EXPECT_TRUE(gen.words.empty());
}

}  // namespace
}  // namespace selvane

namespace selvane {
namespace {

using test::TFormFixture;

// Marker 0's position for point k of a sweep of n points over the range.
double PointPos(const TFormFixture& f, size_t k, size_t n) {
  const double start = f.screen.Markers[1].Pos, stop = f.screen.Markers[2].Pos;
  return start + (stop - start) * static_cast<double>(k) / static_cast<double>(n - 1);
}

TEST(SweepTimeSlider, AChangeWithoutAPressReallocatesAndRestartsLikeARelease) {
  // Wheel notches or keys move the slider without a press: each change must
  // leave a trace as long as the new time that is swept from its start.
  for (int target : {40, 1}) {
    TFormFixture f;
    f.Press(f.form.RunBtn);
    f.Tick(250);  // one complete sweep: the tools are enabled
    ASSERT_TRUE(f.form.CompSetBtn.Enabled);
    f.Tick(30);
    for (int notch = 1; notch <= 10; ++notch) {
      f.form.SwGaugeBar.SetPosition(10 + (target - 10) * notch / 10);
      f.Tick();
    }
    const size_t n = static_cast<size_t>(target) * 20 + 1;
    EXPECT_EQ(f.form.SwTimeLabel.Caption, target == 40 ? "Sweep time:  40 s" : "Sweep time:   1 s");
    ASSERT_EQ(LengthOf(f.engine.TraceBuf), n) << target;
    EXPECT_EQ(f.screen.Channels[0].Data, f.engine.TraceBuf);
    EXPECT_FALSE(f.form.CompSetBtn.Enabled) << "the old trace's tools withdrawn";
    EXPECT_FALSE(f.form.ZoomFitBtn.Enabled);
    EXPECT_FALSE(f.engine.EngineHold);
    int ticks = 0;
    while (!f.form.CompSetBtn.Enabled && ticks < 3000) {
      f.Tick();
      ++ticks;
    }
    ASSERT_TRUE(f.form.CompSetBtn.Enabled) << target;
    // A cycle is N + 12 ticks; the last restart may wait out the settle
    // ticks of the one before.
    EXPECT_LE(ticks, static_cast<int>(n) + 16) << "one whole sweep after the last change";
    for (size_t k = 0; k < n; ++k)
      ASSERT_NEAR(f.engine.TraceBuf->Get(k), test::DemoLevelAt(PointPos(f, k, n)) * 100000, 2)
          << target << " s, point " << k;
  }
}

TEST(SweepTimeSlider, AChangeWithRunUpMarksTheTraceForTheNextRun) {
  TFormFixture f;
  f.Press(f.form.SingleSweepBtn);
  f.Press(f.form.RunBtn);
  f.Tick(250);
  ASSERT_FALSE(f.form.RunBtn.IsDown());
  ASSERT_FALSE(f.engine.TraceInvalid);
  f.form.SwGaugeBar.SetPosition(20);  // a wheel notch with Run up
  EXPECT_TRUE(f.engine.TraceInvalid);
  EXPECT_EQ(LengthOf(f.engine.TraceBuf), 201u);
  EXPECT_TRUE(f.form.CompSetBtn.Enabled) << "the complete trace keeps its tools until Run";
  f.Press(f.form.RunBtn);
  EXPECT_EQ(LengthOf(f.engine.TraceBuf), 401u);
  EXPECT_FALSE(f.engine.EngineHold);
}

TEST(SweepTimeSlider, ADragIsServedOnceAtItsRelease) {
  TFormFixture f;
  f.Press(f.form.RunBtn);
  f.Tick(30);
  f.form.SwGaugeBarMouseDown(true);
  const TChBuffer before = f.engine.TraceBuf;
  for (int p = 11; p <= 30; ++p) f.form.SwGaugeBar.SetPosition(p);
  EXPECT_EQ(f.engine.TraceBuf, before) << "no reallocation while the button is down";
  EXPECT_TRUE(f.engine.EngineHold);
  f.form.SwGaugeBarMouseUp(false);  // only the left button acts
  EXPECT_TRUE(f.engine.EngineHold);
  f.form.SwGaugeBarMouseUp(true);
  EXPECT_EQ(LengthOf(f.engine.TraceBuf), 601u);
  EXPECT_FALSE(f.engine.EngineHold);
  EXPECT_TRUE(f.engine.SweepRestart);
}

// The hold of the frequency entry ends with its box, whatever happened while
// it was open.
TEST(FrequencyEntryHold, ASingleSweepEndingWhileTheBoxIsOpenLeavesNoHold) {
  struct Case {
    const char* name;
    std::optional<std::string> answer;
  };
  const Case cases[] = {{"valid", "1000"}, {"invalid", "abc"}, {"cancelled", std::nullopt}};
  for (const Case& c : cases) {
    TFormFixture f;
    f.Press(f.form.SingleSweepBtn);
    f.Press(f.form.RunBtn);
    // Tick without running the posts until the tick that completes the sweep:
    // the stop passed, then the rewind.
    for (int i = 0; i < 400 && !f.engine.SweepEndSeen; ++i) f.Tick();
    for (int i = 0; i < 10 && f.engine.SweepEndSeen; ++i) f.timer.Fire();
    ASSERT_FALSE(f.engine.SweepEndSeen) << c.name;
    ASSERT_TRUE(f.form.RunBtn.IsDown()) << c.name;
    f.dialogs.inputs.push_back(c.answer);
    f.dialogs.onInput = [&] { f.window.Drain(); };  // the end of the sweep arrives meanwhile
    f.form.FSetBtnClick(1);
    EXPECT_FALSE(f.form.RunBtn.IsDown()) << c.name;
    EXPECT_FALSE(f.engine.EngineHold) << c.name;
    EXPECT_FALSE(f.engine.SweepRestart) << c.name;
  }
}

TEST(FrequencyEntryHold, EntriesDuringARunNeverLeaveTheHoldRaised) {
  TFormFixture f;
  f.Press(f.form.RunBtn);
  f.Tick(20);
  for (const char* text : {"100", "abc", "20", "15000000", "1e3"}) {
    f.dialogs.inputs.push_back(std::string(text));
    f.form.FSetBtnClick(2);
    EXPECT_FALSE(f.engine.EngineHold) << text;
  }
  f.dialogs.inputs.push_back(std::nullopt);
  f.form.FSetBtnClick(1);
  EXPECT_FALSE(f.engine.EngineHold);
  const int32_t index = f.engine.PointIndex;
  f.Tick(30);
  EXPECT_NE(f.engine.PointIndex, index) << "the sweep goes on";
}

}  // namespace
}  // namespace selvane

namespace selvane {
namespace {

using test::TFormFixture;

bool IsFreqWord(uint32_t w) { return w >= 0x400000; }

// Every run start sends the output level before the generator gets its first
// frequency, the second run as well as the first.
TEST(RunStart, EveryRunSendsTheLevelBeforeTheFirstFrequency) {
  for (bool sweepMode : {true, false}) {
    TFormFixture f;
    test::TRecordingGenerator gen;
    f.engine.Selgen.Claim(&gen);
    if (!sweepMode) f.Press(f.form.AutoSweepBtn);
    for (int run = 1; run <= 2; ++run) {
      f.Press(f.form.RunBtn);
      f.Tick(30);
      const std::vector<uint32_t> w = gen.Take();
      ASSERT_FALSE(w.empty());
      EXPECT_EQ(w[0], CmdRun(true)) << "run " << run;
      const auto level = std::find(w.begin(), w.end(), CmdLevel(140));
      const auto freq = std::find_if(w.begin(), w.end(), IsFreqWord);
      ASSERT_NE(freq, w.end()) << "run " << run;
      EXPECT_LT(level - w.begin(), freq - w.begin()) << "run " << run << (sweepMode ? ", Auto" : ", no mode");
      f.Press(f.form.RunBtn);
      f.Tick();
      gen.Take();
    }
  }
}

// Switching between Auto and Single during a sweep only changes how it ends;
// the click also cancels a restart that was pending.
TEST(SweepModes, SwitchingDuringASweepDoesNotRestartIt) {
  struct Case {
    const char* name;
    bool startSingle;
    bool restartPending;
  };
  const Case cases[] = {{"Single while Auto", false, false},
                        {"Auto while Single", true, false},
                        {"Single with a restart pending", false, true}};
  for (const Case& c : cases) {
    TFormFixture f;
    if (c.startSingle) f.Press(f.form.SingleSweepBtn);
    f.Press(f.form.RunBtn);
    f.Tick(40);
    const int32_t index = f.engine.PointIndex;
    ASSERT_GT(index, 20) << c.name;
    if (c.restartPending) f.Press(f.form.SwRstBtn);
    f.Press(c.startSingle ? f.form.AutoSweepBtn : f.form.SingleSweepBtn);
    EXPECT_TRUE(f.engine.SweepActive) << c.name;
    EXPECT_FALSE(f.engine.SweepRestart) << c.name;
    f.Tick(5);
    EXPECT_EQ(f.engine.PointIndex, index + 5) << c.name << ": the sweep went on";
  }
}

}  // namespace
}  // namespace selvane
