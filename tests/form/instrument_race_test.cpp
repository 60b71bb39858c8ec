// SPDX-License-Identifier: GPL-3.0-or-later
// Claims and removals of the generator on the window thread against a tick
// already under way on another thread. The tick is held at a known point by
// the instrument it talks to, so each interleaving is forced, not hoped for.
// Also run under ThreadSanitizer.
#include <atomic>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "link/generator_words.h"
#include "support/bounded_wait.h"
#include "support/discovery_fixture.h"
#include "support/form_fixture.h"

namespace selvane {
namespace {

using test::TDiscoveryFixture;
using ::testing::Contains;
using ::testing::ElementsAre;

// A meter that, while armed, runs `gate` inside its input report read, on
// the thread of the tick that reads it.
class TGatedMeter : public test::TCountingMeter {
 public:
  size_t ReadInputReport(uint8_t* buf, size_t len) override {
    if (armed.exchange(false) && gate) gate();
    return test::TCountingMeter::ReadInputReport(buf, len);
  }
  std::atomic<bool> armed{false};
  std::function<void()> gate;
};

// Each side waits for the other at a point of its own choosing; a wait that
// ran out would leave the interleaving unforced, so it fails the test.
void WaitFor(const std::function<bool()>& until) {
  ASSERT_TRUE(test::WaitUntil(until)) << "the other thread never got there";
}

// A zoom onto the whole range during a sweep waits for the tick's section
// under way before it moves the range ends, so no section steps on a new
// start with the old stop.
TEST(RangeRace, AZoomDuringASweepWaitsForTheTicksSection) {
  test::TFormFixture f;
  f.screen.SetMarkerFreq(kStartMarker, 1000);
  f.screen.SetMarkerFreq(kStopMarker, 100000);
  f.Press(f.form.RunBtn);
  f.Tick(30);
  const double start = f.screen.Markers[kStartMarker].Pos;

  f.engine.TickBusy = true;  // a section under way, on a tick of its own
  std::atomic<bool> zoomed{false};
  std::thread zoom([&] {
    f.form.ZoomAllBtnClick();
    zoomed = true;
  });
  WaitFor([&] { return zoomed.load() || static_cast<bool>(f.engine.EngineHold); });
  EXPECT_EQ(f.screen.Markers[kStartMarker].Pos.load(), start) << "the range moved under the section";
  f.engine.TicksEnded.fetch_add(1);
  f.engine.TickBusy = false;
  zoom.join();
  EXPECT_NE(f.screen.Markers[kStartMarker].Pos.load(), start);
  EXPECT_FALSE(static_cast<bool>(f.engine.EngineHold));
}

TEST(InstrumentRace, AGeneratorClaimedDuringADemoTickGetsNothingFromThatTick) {
  TDiscoveryFixture f;
  auto meter = std::make_shared<TGatedMeter>();
  f.bus.Plug(TDiscoveryFixture::Info("Selmet"), meter);
  f.Rescan();
  f.Press(f.form.RunBtn);
  ASSERT_EQ(f.form.RunBtn.Caption, "Demo");
  f.Tick(3);
  f.PlugGenerator();

  // The tick stops in its meter read, with Run seen down, until the claim
  // has published the generator and its flags: the claim does not wait for
  // the transfer, and the rest of the tick must send the new generator
  // nothing (its stop words come first, from the next tick).
  std::atomic<bool> inTick{false}, published{false};
  meter->gate = [&] {
    inTick = true;
    WaitFor([&] { return published.load(); });
  };
  meter->armed = true;
  std::thread tick([&] { f.engine.TimerProc(); });
  WaitFor([&] { return inTick.load(); });
  f.Rescan();  // the window thread claims the generator, the tick still in its read
  published = true;
  tick.join();
  f.window.Drain();
  ASSERT_NE(f.engine.Selgen.Device(), nullptr);
  EXPECT_TRUE(f.engine.SelgenInitPending);
  EXPECT_TRUE(f.generators[0]->Take().empty());

  f.Tick();
  EXPECT_THAT(f.generators[0]->Take(), ElementsAre(CmdStop1(true), kCmdStop2, kCmdStop3, CmdRun(false)));
  f.Press(f.form.RunBtn);
  ASSERT_EQ(f.form.RunBtn.Caption, "Run");
  f.Tick();
  EXPECT_THAT(f.generators[0]->Take(), Contains(kCmdSetup)) << "the first real run sets the generator up";
}

TEST(InstrumentRace, FlagsAskedForByATickUnderWayAreClearedByTheRemoval) {
  TDiscoveryFixture f;
  const std::string gen = f.PlugGenerator();
  f.PlugMeter();
  f.Rescan();
  f.Press(f.form.RunBtn);
  ASSERT_EQ(f.form.RunBtn.Caption, "Run");
  f.Tick(3);

  // This thread stands in for a tick that has seen Run down and has yet to
  // ask for its words; the window thread meanwhile handles the unplug.
  f.engine.TickBusy = true;
  std::thread window([&] {
    f.bus.Unplug(gen);
    f.Rescan();
  });
  WaitFor([&] { return !f.form.RunBtn.IsDown(); });
  f.engine.OutLevelChanged = true;
  f.engine.SweepRestart = true;
  f.engine.FreqResync = true;
  f.engine.TickBusy = false;
  window.join();
  f.window.Drain();
  EXPECT_EQ(f.engine.Selgen.Device(), nullptr);
  EXPECT_FALSE(f.engine.Selgen.Present());
  for (std::atomic<bool>* flag :
       {&f.engine.RunStateChanged, &f.engine.OutLevelChanged, &f.engine.SweepRestart, &f.engine.FreqResync})
    EXPECT_FALSE(flag->load());
}

// Run pressed while a tick is inside its meter read: the button shows down
// before its handler has asked for the run word, and that tick sends
// nothing of the run; the first running tick starts with CmdRun 1.
TEST(InstrumentRace, RunPressedDuringATicksReadStartsWithTheRunWord) {
  TDiscoveryFixture f;
  f.PlugGenerator();
  auto meter = std::make_shared<TGatedMeter>();
  f.bus.Plug(TDiscoveryFixture::Info("Selmet"), meter);
  f.Rescan();
  f.Tick(3);
  f.generators[0]->Take();

  std::atomic<bool> inTick{false};
  meter->gate = [&] {
    inTick = true;
    WaitFor([&] { return f.form.RunBtn.IsDown(); });  // the press has begun
  };
  meter->armed = true;
  std::thread tick([&] { f.engine.TimerProc(); });
  WaitFor([&] { return inTick.load(); });
  f.Press(f.form.RunBtn);
  tick.join();
  f.window.Drain();
  ASSERT_EQ(f.form.RunBtn.Caption, "Run");
  f.Tick(3);
  const std::vector<uint32_t> w = f.generators[0]->Take();
  ASSERT_FALSE(w.empty());
  EXPECT_EQ(w[0], CmdRun(true)) << "words of the run went out before its run word";
}

// The same free-running: ticks back to back on a thread of their own, a
// meter that takes 10 ms to answer, and Run pressed right after each
// re-plug of the generator, whenever that falls.
TEST(InstrumentRace, FreeRunningTicksSendTheRunWordFirstAfterEveryPress) {
  TDiscoveryFixture f;
  f.PlugMeter();
  f.Rescan();
  f.meters[0]->Meter().SetAnswerDelay(std::chrono::milliseconds(10));
  std::atomic<bool> stop{false};
  std::thread ticks([&] {
    while (!stop) f.engine.TimerProc();
  });
  // Waits, running the window's posts, until the generator's words so far
  // satisfy `done`; they are collected in `got`.
  auto collect = [&](std::vector<uint32_t>& got, const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < limit) {
      f.window.WaitForPost(std::chrono::milliseconds(50));  // every tick posts its refresh
      f.window.Drain();
      for (uint32_t x : f.generators.back()->Take()) got.push_back(x);
    }
    return done();
  };
  std::string gen;
  int wrongFirst = 0;
  constexpr int kPresses = 40;
  for (int i = 0; i < kPresses; ++i) {
    if (!gen.empty()) {
      f.bus.Unplug(gen);
      f.Rescan();
    }
    gen = f.PlugGenerator();
    f.Rescan();
    std::vector<uint32_t> got;
    ASSERT_TRUE(collect(got, [&] { return !got.empty() && got.back() == CmdRun(false); })) << "press " << i;
    f.Press(f.form.RunBtn);
    got.clear();
    ASSERT_TRUE(collect(got, [&] { return got.size() >= 2; })) << "press " << i;
    if (got[0] != CmdRun(true)) ++wrongFirst;
  }
  stop = true;
  ticks.join();
  f.window.Drain();
  EXPECT_EQ(wrongFirst, 0) << "of " << kPresses << " first presses after a re-plug";
}

}  // namespace
}  // namespace selvane
