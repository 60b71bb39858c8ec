// SPDX-License-Identifier: GPL-3.0-or-later
// The generator's words as the engine sends them to a claimed generator on
// the virtual bus: the fine/coarse threshold, the first frequency after
// engine start, and when the one-time setup word goes out.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "link/generator_words.h"
#include "support/discovery_fixture.h"

namespace selvane {
namespace {

using test::TDiscoveryFixture;
using Words = std::vector<uint32_t>;

// The words of one SendFreq from a known tuning word to another, once the
// claimed generator has had its first frequency.
Words Step(TDiscoveryFixture& f, int32_t from, int32_t to) {
  f.engine.FreqResync = false;
  f.engine.LastTuningWord = from;
  f.screen.Markers[0].TuningWord = to;
  f.engine.SendFreq();
  EXPECT_EQ(f.engine.LastTuningWord.load(), to);
  return f.generators[0]->Take();
}

bool HasSetup(const Words& w) { return std::find(w.begin(), w.end(), kCmdSetup) != w.end(); }

TEST(GeneratorWords, SequencesSentToTheClaimedGenerator) {
  constexpr int32_t w0 = 0x1000000;
  struct Case {
    const char* name;
    std::function<Words(TDiscoveryFixture&)> run;
    Words want;
  };
  const Case cases[] = {
      {"+0x3FFFFF: one fine word", [](auto& f) { return Step(f, w0, w0 + 0x3FFFFF); }, {0xFFFFFF}},
      {"-0x3FFFFF: one fine word", [](auto& f) { return Step(f, w0, w0 - 0x3FFFFF); }, {0x800001}},
      {"+0x400000: coarse, then fine",
       [](auto& f) { return Step(f, w0, w0 + 0x400000); },
       {CmdFreqCoarse(w0 + 0x400000), CmdFreqFine(0)}},
      {"-0x400000: coarse, then fine",
       [](auto& f) { return Step(f, w0 + 0x4000A5, w0 + 0xA5); },
       {CmdFreqCoarse(w0), CmdFreqFine(0xA5)}},
      {"15 MHz right after engine start",
       [](auto& f) {
         f.Press(f.form.AutoSweepBtn);  // no sweep mode: the generator holds marker 0
         f.screen.SetMarkerFreq(0, 15000000);
         f.Press(f.form.RunBtn);
         f.Tick();
         return f.generators[0]->Take();
       },
       {CmdRun(true), CmdLevel(140), kCmdSetup, 0x44CCCC, 0xC000CD}},
      {"a second Run press does not resend CmdSetup",
       [](auto& f) {
         f.Press(f.form.RunBtn);
         f.Tick();
         EXPECT_TRUE(HasSetup(f.generators[0]->Take()));
         f.Press(f.form.RunBtn);
         f.Tick();
         f.Press(f.form.RunBtn);
         f.Tick(3);
         return Words{HasSetup(f.generators[0]->Take())};
       },
       {false}},
      {"a new claim's first frequency goes in full, however close the last one",
       [](auto& f) {
         f.engine.LastTuningWord = w0;
         f.screen.Markers[0].TuningWord = w0 + 5;
         f.engine.SendFreq();
         return f.generators[0]->Take();
       },
       {CmdFreqCoarse(w0 + 5), CmdFreqFine(5)}},
      {"a new claim resends CmdSetup",
       [](auto& f) {
         f.Press(f.form.RunBtn);
         f.Tick();
         f.bus.Unplug(f.bus.List()[0].key);
         f.Rescan();
         f.PlugGenerator();
         f.Rescan();
         f.Tick();  // the claim's stop words, in their 0x1C form
         const Words stop = f.generators[1]->Take();
         EXPECT_FALSE(stop.empty());
         EXPECT_EQ(stop.empty() ? 0 : stop[0], CmdStop1(true));
         f.Press(f.form.RunBtn);
         f.Tick();
         return Words{HasSetup(f.generators[1]->Take())};
       },
       {true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDiscoveryFixture f;
    f.PlugGenerator();
    f.Rescan();
    f.Tick();  // the claim's stop words
    f.generators[0]->Take();
    EXPECT_EQ(c.run(f), c.want);
  }
}

}  // namespace
}  // namespace selvane
