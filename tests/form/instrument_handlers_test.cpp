// SPDX-License-Identifier: GPL-3.0-or-later
// Instrument discovery on the virtual bus: which devices the main form's
// handlers claim, and what the window and the engine do about it.
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "link/generator_words.h"
#include "support/discovery_fixture.h"
#include "support/virtual_wait.h"

namespace selvane {
namespace {

using test::TDiscoveryFixture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

IHidDevice* Gen(TDiscoveryFixture& f) { return dynamic_cast<IHidDevice*>(f.engine.Selgen.Device()); }
IHidDevice* Met(TDiscoveryFixture& f) { return dynamic_cast<IHidDevice*>(f.engine.Selmet.Device()); }

TEST(Discovery, EdgeCases) {
  struct Case {
    const char* name;
    std::function<void(TDiscoveryFixture&)> run;  // plugs, rescans, checks of its own
    bool gen, met;                                // claimed at the end
    int loads;                                    // calibration loads of the first meter
    size_t boxes;
  };
  const Case cases[] = {
      {"both present before start, generator first",
       [](TDiscoveryFixture& f) {
         f.PlugOther();
         f.PlugGenerator();
         f.PlugMeter();
         f.Rescan();
       },
       true, true, 1, 0},
      {"both present before start, meter first",
       [](TDiscoveryFixture& f) {
         f.PlugMeter();
         f.PlugGenerator();
         f.Rescan();
       },
       true, true, 1, 0},
      {"utilities enabled with the second claim, not the first",
       [](TDiscoveryFixture& f) {
         f.PlugGenerator();
         f.Rescan();
         EXPECT_FALSE(f.form.UtilitiesMenu.Enabled);
         f.PlugMeter();
         f.Rescan();
       },
       true, true, 1, 0},
      {"meter only",
       [](TDiscoveryFixture& f) {
         f.PlugMeter();
         f.Rescan();
         EXPECT_EQ(f.form.RunBtn.FontColor, clPurple);  // no generator claim: Run untouched
       },
       false, true, 1, 0},
      {"blanks and a trailing control character trimmed",
       [](TDiscoveryFixture& f) {
         f.PlugGenerator("  Selgen ");
         f.PlugMeter("Selmet\x01");
         f.Rescan();
       },
       true, true, 1, 0},
      {"lower case, other IDs or an unreadable string are not the instruments",
       [](TDiscoveryFixture& f) {
         f.PlugGenerator("selgen");
         f.PlugMeter("SELMET");
         f.PlugGenerator("");
         f.bus.Plug(TDiscoveryFixture::Info("Selgen", 0x16C0, 0x05DC), std::make_shared<test::TWordRecorder>());
         f.bus.Plug(TDiscoveryFixture::Info("Selmet", 0x16C1, 0x05DF), std::make_shared<test::TWordRecorder>());
         f.Rescan();
       },
       false, false, 0, 0},
      {"a second generator is ignored, and not claimed when the first leaves until something arrives",
       [](TDiscoveryFixture& f) {
         const std::string first = f.PlugGenerator();
         f.Rescan();
         IHidDevice* a = Gen(f);
         f.PlugGenerator();
         f.Rescan();
         EXPECT_EQ(Gen(f), a);
         f.bus.Unplug(first);
         f.Rescan();
         EXPECT_FALSE(f.engine.Selgen.Present());
         EXPECT_EQ(Gen(f), nullptr);
         f.PlugOther();
         f.Rescan();
         EXPECT_NE(Gen(f), a);
         EXPECT_TRUE(f.engine.Selgen.Present());
         f.Press(f.form.RunBtn);
         f.Tick();
         EXPECT_TRUE(f.generators[0]->Take().empty());
         EXPECT_FALSE(f.generators[1]->Take().empty());
       },
       true, false, 0, 0},
      {"unplugging the ignored second generator leaves the first claimed",
       [](TDiscoveryFixture& f) {
         f.PlugGenerator();
         f.PlugMeter();
         f.Rescan();
         IHidDevice* a = Gen(f);
         const std::string second = f.PlugGenerator();
         f.Rescan();
         f.bus.Unplug(second);
         f.Rescan();
         EXPECT_EQ(Gen(f), a);
         f.Press(f.form.RunBtn);
         EXPECT_EQ(f.form.RunBtn.Caption, "Run");
         f.Tick();
         EXPECT_FALSE(f.generators[0]->Take().empty());
         f.Press(f.form.RunBtn);
       },
       true, true, 1, 0},
      {"unplugging the ignored second meter leaves the first claimed, its readout shown",
       [](TDiscoveryFixture& f) {
         f.PlugGenerator();
         f.PlugMeter();
         f.Rescan();
         IHidDevice* a = Met(f);
         f.Tick(2);
         const std::string readout = f.form.LGVPanel.Caption;
         ASSERT_FALSE(readout.empty());
         const std::string second = f.PlugMeter();
         f.Rescan();
         f.bus.Unplug(second);
         f.Rescan();
         EXPECT_EQ(Met(f), a);
         EXPECT_EQ(f.form.LGVPanel.Caption, readout);
         EXPECT_EQ(f.meters[1]->loads, 0);
       },
       true, true, 1, 0},
      {"a recognised device that could not be opened is claimed at a later change of its own, silently",
       [](TDiscoveryFixture& f) {
         const std::string key = f.PlugGenerator();
         f.bus.SetOpenError(key, "permission denied");
         f.Rescan();
         ASSERT_EQ(Gen(f), nullptr);
         f.bus.SetOpenError(key, "");  // its access rule has run
         f.Rescan();                   // on its own event: nothing new in the list
         EXPECT_FALSE(f.form.RunBtn.IsDown());
         f.Tick();
         EXPECT_THAT(f.generators[0]->Take(), ElementsAre(CmdStop1(true), kCmdStop2, kCmdStop3, CmdRun(false)));
       },
       true, false, 0, 1},
      {"a recognised device that cannot be opened is reported once",
       [](TDiscoveryFixture& f) {
         const std::string key = f.PlugGenerator();
         f.bus.SetOpenError(key, "permission denied");
         f.Rescan();
         f.PlugOther();  // another arrival tries again, silently
         f.Rescan();
         ASSERT_EQ(f.dialogs.shown.size(), 1u);
         EXPECT_EQ(f.dialogs.shown[0].caption, "Error");
         EXPECT_THAT(f.dialogs.shown[0].text, HasSubstr("\"Selgen\""));
         EXPECT_THAT(f.dialogs.shown[0].text, HasSubstr("permission denied"));
         EXPECT_THAT(f.dialogs.shown[0].text, HasSubstr("Connecting the instruments on Linux"));
         f.Press(f.form.RunBtn);
         EXPECT_EQ(f.form.RunBtn.Caption, "Demo");
       },
       false, false, 0, 1},
      {"both unopenable: one box each",
       [](TDiscoveryFixture& f) {
         f.bus.SetOpenError(f.PlugGenerator(), "permission denied");
         f.bus.SetOpenError(f.PlugMeter(), "permission denied");
         f.Rescan();
         EXPECT_THAT(f.dialogs.shown.back().text, HasSubstr("\"Selmet\""));
       },
       false, false, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDiscoveryFixture f;
    c.run(f);
    EXPECT_EQ(f.engine.Selgen.Present(), c.gen);
    EXPECT_EQ(Gen(f) != nullptr, c.gen);
    EXPECT_EQ(f.engine.Selmet.Present(), c.met);
    EXPECT_EQ(Met(f) != nullptr, c.met);
    EXPECT_EQ(f.form.UtilitiesMenu.Enabled.load(), c.gen && c.met);
    EXPECT_EQ(f.meters.empty() ? 0 : f.meters[0]->loads.load(), c.loads);
    EXPECT_EQ(f.dialogs.shown.size(), c.boxes);
  }
}

TEST(Discovery, GeneratorArrivingDuringTheDemoRunStopsItAtTheNextTick) {
  TDiscoveryFixture f;
  f.Press(f.form.RunBtn);
  ASSERT_EQ(f.form.RunBtn.Caption, "Demo");
  f.Tick(3);
  f.PlugGenerator();
  f.Rescan();
  EXPECT_FALSE(f.form.RunBtn.IsDown());
  EXPECT_EQ(f.form.RunBtn.Caption, "Run");
  EXPECT_EQ(f.form.RunBtn.FontColor, clBlack);
  EXPECT_TRUE(f.engine.SelgenInitPending);
  EXPECT_TRUE(f.generators[0]->Take().empty());  // the claim sends nothing itself
  f.Tick();
  EXPECT_THAT(f.generators[0]->Take(), ElementsAre(CmdStop1(true), kCmdStop2, kCmdStop3, CmdRun(false)));
  f.Tick(2);
  EXPECT_TRUE(f.generators[0]->Take().empty());
}

TEST(Discovery, GeneratorUnpluggedDuringASweep) {
  TDiscoveryFixture f;
  const std::string gen = f.PlugGenerator();
  f.PlugMeter();
  f.Rescan();
  f.Press(f.form.RunBtn);
  ASSERT_EQ(f.form.RunBtn.Caption, "Run");
  f.Tick(6);
  ASSERT_FALSE(f.generators[0]->Take().empty());
  IHidDevice* old = Gen(f);
  f.engine.FreqResync = true;
  f.engine.OutLevelChanged = true;  // pending words that must be dropped
  f.bus.Unplug(gen);
  f.Rescan();
  EXPECT_FALSE(f.form.RunBtn.IsDown());
  EXPECT_EQ(f.form.RunBtn.Caption, "Run");
  EXPECT_EQ(f.form.RunBtn.FontColor, clBlack);
  EXPECT_FALSE(f.form.UtilitiesMenu.Enabled);
  for (std::atomic<bool>* flag :
       {&f.engine.RunStateChanged, &f.engine.OutLevelChanged, &f.engine.SweepRestart, &f.engine.FreqResync})
    EXPECT_FALSE(flag->load());
  EXPECT_FALSE(f.engine.EngineHold.Held());
  EXPECT_EQ(f.engine.Selgen.Device(), nullptr);
  f.Tick(5);
  EXPECT_TRUE(f.generators[0]->Take().empty());
  EXPECT_FALSE(old->SendWord(1));  // the old object is closed, still valid

  // Plugged in again: the new object is claimed, the old one never used again.
  f.PlugGenerator();
  f.Rescan();
  EXPECT_NE(Gen(f), old);
  EXPECT_TRUE(f.form.UtilitiesMenu.Enabled);
  f.Tick();
  f.Press(f.form.RunBtn);
  f.Tick(3);
  EXPECT_FALSE(f.generators[1]->Take().empty());
  EXPECT_TRUE(f.generators[0]->Take().empty());
}

// An instrument that comes or goes while a run is on stops the run: the
// trace would otherwise go on with the Demo signal under "Run", or with real
// readings under "Demo". The controls follow as after releasing Run by hand.
TEST(Discovery, AnInstrumentComingOrGoingStopsTheRunAndItsControlsFollow) {
  struct Case {
    const char* name;
    bool generatorLeaves;  // else the meter leaves
  };
  for (const Case c : {Case{"generator unplugged", true}, Case{"meter unplugged", false}}) {
    SCOPED_TRACE(c.name);
    TDiscoveryFixture f;
    const std::string gen = f.PlugGenerator();
    const std::string met = f.PlugMeter();
    f.Rescan();
    f.Press(f.form.RunBtn);  // Auto: a sweep
    ASSERT_EQ(f.form.RunBtn.Caption, "Run");
    f.Tick(12);
    f.Press(f.form.PauseBtn);
    f.generators[0]->Take();
    f.bus.Unplug(c.generatorLeaves ? gen : met);
    f.Rescan();
    EXPECT_FALSE(f.form.RunBtn.IsDown());
    EXPECT_EQ(f.form.RunBtn.Caption, "Run");
    EXPECT_FALSE(f.engine.SweepActive);
    EXPECT_FALSE(f.screen.Sweeping.load());  // no current-point line left standing
    EXPECT_TRUE(f.form.SaveScr.Enabled);
    EXPECT_FALSE(f.form.PauseBtn.Enabled);
    EXPECT_FALSE(f.form.PauseBtn.IsDown());
    EXPECT_FALSE(f.form.SwRstBtn.Enabled);
    EXPECT_FALSE(f.form.UtilitiesMenu.Enabled);
    f.Tick(3);
    const auto words = f.generators[0]->Take();
    if (c.generatorLeaves) {
      EXPECT_TRUE(words.empty());
    } else {  // the generator still there stops, and hears nothing more
      EXPECT_THAT(words, ElementsAre(CmdStop1(false), kCmdStop2, kCmdStop3, CmdRun(false)));
    }
  }
}

// A run stopped by an instrument coming or going says why on the status
// line, without a box; the next Run clears it, and a stop by hand or a
// change with Run up says nothing.
TEST(Discovery, ARunStoppedByAnInstrumentSaysWhyOnTheStatusLine) {
  struct Case {
    const char* name;
    std::function<void(TDiscoveryFixture&, const std::string& gen, const std::string& met)> change;
    bool generatorAtStart, meterAtStart;
    const char* said;
  };
  const Case cases[] = {
      {"generator unplugged",
       [](TDiscoveryFixture& f, const std::string& gen, const std::string&) { f.bus.Unplug(gen); }, true, true,
       "Stopped: the generator was unplugged"},
      {"meter unplugged", [](TDiscoveryFixture& f, const std::string&, const std::string& met) { f.bus.Unplug(met); },
       true, true, "Stopped: the meter was unplugged"},
      {"generator plugged in during the Demo",
       [](TDiscoveryFixture& f, const std::string&, const std::string&) { f.PlugGenerator(); }, false, true,
       "Stopped: the generator was plugged in"},
      {"meter plugged in during the Demo",
       [](TDiscoveryFixture& f, const std::string&, const std::string&) { f.PlugMeter(); }, true, false,
       "Stopped: the meter was plugged in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDiscoveryFixture f;
    const std::string gen = c.generatorAtStart ? f.PlugGenerator() : "";
    const std::string met = c.meterAtStart ? f.PlugMeter() : "";
    f.Rescan();
    f.Press(f.form.RunBtn);
    f.Tick(8);
    EXPECT_EQ(f.form.StatusLine.Stopped(), "");
    c.change(f, gen, met);
    f.Rescan();
    ASSERT_FALSE(f.form.RunBtn.IsDown());
    EXPECT_EQ(f.form.StatusLine.Stopped(), c.said);
    EXPECT_TRUE(f.dialogs.shown.empty());
    f.PlugOther();  // a change with Run up stops nothing and replaces nothing
    f.Rescan();
    EXPECT_EQ(f.form.StatusLine.Stopped(), c.said);
    f.Press(f.form.RunBtn);
    EXPECT_EQ(f.form.StatusLine.Stopped(), "");
    f.Press(f.form.RunBtn);  // by hand: nothing to say
    EXPECT_EQ(f.form.StatusLine.Stopped(), "");
  }
}

TEST(Discovery, MeterArrivingDuringTheDemoRunStopsIt) {
  TDiscoveryFixture f;
  f.PlugGenerator();
  f.Rescan();
  f.Press(f.form.RunBtn);
  ASSERT_EQ(f.form.RunBtn.Caption, "Demo");
  f.Tick(4);
  f.generators[0]->Take();
  f.PlugMeter();
  f.Rescan();
  EXPECT_FALSE(f.form.RunBtn.IsDown());
  EXPECT_EQ(f.form.RunBtn.Caption, "Run");
  EXPECT_FALSE(f.engine.SweepActive);
  EXPECT_TRUE(f.form.UtilitiesMenu.Enabled) << "both instruments, Run up";
  f.Tick();
  EXPECT_THAT(f.generators[0]->Take(), ElementsAre(CmdStop1(false), kCmdStop2, kCmdStop3, CmdRun(false)));
  // Run again now measures, under its right caption.
  f.Press(f.form.RunBtn);
  EXPECT_EQ(f.form.RunBtn.Caption, "Run");
  EXPECT_FALSE(f.form.UtilitiesMenu.Enabled);
}

TEST(Discovery, MeterUnpluggedEmptiesTheReadoutAtOnce) {
  TDiscoveryFixture f;
  const std::string met = f.PlugMeter();
  f.Rescan();
  f.Tick(2);
  ASSERT_FALSE(f.form.LGVPanel.Caption.empty());
  f.bus.Unplug(met);
  f.Rescan();
  EXPECT_EQ(f.form.LGVPanel.Caption, "");
  EXPECT_FALSE(f.engine.Selmet.Present());
  EXPECT_FALSE(f.form.UtilitiesMenu.Enabled);
  // Re-plugged: claimed again and its calibration read again.
  f.PlugMeter();
  f.Rescan();
  EXPECT_TRUE(f.engine.Selmet.Present());
  EXPECT_EQ(f.meters[1]->loads, 1);
}

TEST(Discovery, ADeclaredReportLongerThanTheBufferFillsOnlyTheBuffer) {
  TDiscoveryFixture f;
  THidDeviceInfo i = TDiscoveryFixture::Info("Selmet");
  i.inputReportLength = 4096;
  f.meters.push_back(std::make_shared<test::TCountingMeter>());
  f.bus.Plug(i, f.meters.back());
  f.Rescan();
  ASSERT_TRUE(f.engine.Selmet.Present());
  f.Tick(3);
  EXPECT_EQ(f.meters[0]->longestRead.load(), kMeterReportSize);
  EXPECT_GT(f.engine.MeterCounts.load(), 0);
}

// The box for an instrument that cannot be opened comes after the claims:
// shown inside the enumeration it would hold up the other instrument's claim
// until the user closed it.
TEST(Discovery, AnUnopenableInstrumentsBoxComesAfterTheOtherIsClaimed) {
  TDiscoveryFixture f;
  f.bus.SetOpenError(f.PlugGenerator(), "permission denied");
  f.PlugMeter();
  f.ctl.Rescan();  // the scan alone, before the event loop runs again
  EXPECT_TRUE(f.dialogs.shown.empty());
  EXPECT_NE(Met(f), nullptr);
  EXPECT_EQ(f.meters[0]->loads, 1);
  f.window.Drain();
  ASSERT_EQ(f.dialogs.shown.size(), 1u);
  EXPECT_THAT(f.dialogs.shown[0].text, HasSubstr("\"Selgen\" was found but cannot be opened: permission denied."));
}

// The meter's calibration load processes messages: a device change noticed
// then is acted on as soon as the scan that claimed the meter is done, not
// left for the next change.
TEST(Discovery, AChangeNoticedDuringTheMetersCalibrationLoadIsActedOnAfterIt) {
  TDiscoveryFixture f;
  test::TVirtualWait wait(f);
  const std::string gen = f.PlugGenerator();
  f.ctl.Rescan();
  ASSERT_NE(Gen(f), nullptr);
  f.PlugMeter();
  bool unplugged = false;
  wait.onPass = [&](uint32_t) {
    if (unplugged) return;
    unplugged = true;
    f.bus.Unplug(gen);
    f.ctl.Rescan();  // what the window's glue runs for the bus's notice
    EXPECT_NE(Gen(f), nullptr) << "never nested in the running scan";
  };
  f.Rescan();
  ASSERT_TRUE(unplugged);
  EXPECT_EQ(f.meters[0]->loads, 1);
  EXPECT_NE(Met(f), nullptr);
  EXPECT_EQ(Gen(f), nullptr);
  EXPECT_FALSE(f.engine.Selgen.Present());
  EXPECT_FALSE(f.form.UtilitiesMenu.Enabled);
}

// "&Utilities" needs both instruments: losing either with Run up, when the
// menu is enabled, disables it.
TEST(Discovery, AnInstrumentLeavingWithRunUpDisablesUtilities) {
  for (bool generatorLeaves : {true, false}) {
    SCOPED_TRACE(generatorLeaves ? "generator" : "meter");
    TDiscoveryFixture f;
    const std::string gen = f.PlugGenerator();
    const std::string met = f.PlugMeter();
    f.Rescan();
    ASSERT_TRUE(f.form.UtilitiesMenu.Enabled);
    ASSERT_FALSE(f.form.RunBtn.IsDown());
    f.bus.Unplug(generatorLeaves ? gen : met);
    f.Rescan();
    EXPECT_FALSE(f.form.UtilitiesMenu.Enabled);
  }
}

TEST(Discovery, NothingIsClaimedWhileTheWindowCloses) {
  TDiscoveryFixture f;
  f.PlugGenerator();
  f.Rescan();
  f.Tick();
  f.generators[0]->Take();
  f.form.FormClose([&] {
    f.PlugMeter();
    f.Rescan();  // a device noticed while the last messages run
  });
  EXPECT_FALSE(f.engine.Selmet.Present());
  EXPECT_EQ(f.meters[0]->loads, 0);
  EXPECT_EQ(f.generators[0]->Take(),
            (std::vector<uint32_t>{CmdStop1(false), CmdLevel(0), kCmdStop2, kCmdStop3, CmdRun(false)}));
}

}  // namespace
}  // namespace selvane
