// SPDX-License-Identifier: GPL-3.0-or-later
// selvane-sweep's command line: what it accepts, with the window's
// frequency prefixes, and the one line for each thing it refuses.
#include <gtest/gtest.h>

#include "sweep_cmd/sweep_options.h"

namespace selvane {
namespace {

// Checks the sweep command's parser alone, from argument list to result, with no sweep run. The
// tests hand literal words to Parse and read back one of three outcomes: filled options, an error
// line, or text to print with no options and an empty error. Accepted lines are checked field by
// field, refused ones by their exact wording. The tests share no state, so their order does not
// matter.
TSweepCommandLine Parse(std::vector<std::string_view> args) { return ParseSweepCommandLine(args); }

// Mixes both spellings, "--start 10" and "--stop=15M", with bare switches between them, so a
// switch that wrongly took a value would shift what follows.
TEST(SweepOptions, TakesTheSettingsWithTheEntrysPrefixes) {
  const TSweepCommandLine r = Parse(
      {"--start", "10",          "--stop=15M",     "--time",  "20",       "--level",  "0.5",
       "--probe", "--re-output", "--comp",         "ref.csv", "--limits", "mask.csv", "--repeat",
       "3",       "--at",        "1k,2.2M,470 Hz", "--json",  "--out",    "t.csv"});
  // ASSERT rather than EXPECT, because the next line dereferences options; a refusal ends the test
  // here and shows the parser's line.
  ASSERT_TRUE(r.options) << r.error;
  const TSweepOptions& o = *r.options;
  EXPECT_EQ(o.startHz, 10);
  EXPECT_EQ(o.stopHz, 15000000);
  EXPECT_EQ(o.seconds, 20);
  EXPECT_EQ(o.levelVrms, 0.5);
  EXPECT_TRUE(o.probe && o.reOutput && o.json);
  EXPECT_FALSE(o.bench);
  EXPECT_EQ(o.compPath, "ref.csv");
  EXPECT_EQ(o.limitsPath, "mask.csv");
  EXPECT_EQ(o.outPath, "t.csv");
  EXPECT_EQ(o.repeat, 3);
  // The list keeps the order given, and each entry takes its own prefix: 1k gives 1000, 2.2M gives
  // 2200000, and "470 Hz" with a space and unit gives 470.
  EXPECT_EQ(o.atHz, (std::vector<double>{1000, 2200000, 470}));

  const TSweepCommandLine d = Parse({"--out", "t.csv"});  // the window's defaults
  ASSERT_TRUE(d.options);
  EXPECT_EQ(d.options->startHz, 10);
  EXPECT_EQ(d.options->stopHz, 15000000);
  EXPECT_EQ(d.options->seconds, 10);
  EXPECT_EQ(d.options->levelVrms, 1);
  EXPECT_EQ(d.options->repeat, 1);

  // A value that starts with "--" only after "=".
  const TSweepCommandLine dash = Parse({"--out=--json", "--comp=--ref.csv", "--bench", "--meter-offset", "-0.5"});
  // The -0.5 after --meter-offset is taken as a separate word: one leading dash does not make it
  // an option, two would.
  ASSERT_TRUE(dash.options) << dash.error;
  EXPECT_EQ(dash.options->outPath, "--json");
  EXPECT_EQ(dash.options->compPath, "--ref.csv");
  // Shows that "--json" was used up as the file name and did not also set the switch.
  EXPECT_FALSE(dash.options->json);
  EXPECT_EQ(dash.options->benchOptions.offsetErrorLowDb, -0.5);

  const TSweepCommandLine b = Parse({"--bench", "--dut", "rlc", "--dut-freq", "2k", "--q", "5", "--meter-gain",
                                     "0.01,-0.02", "--meter-offset", "0.5", "--noise", "2", "--unplug", "meter@100",
                                     "--out", "t.csv"});
  ASSERT_TRUE(b.options) << b.error;
  const TBenchOptions& bo = b.options->benchOptions;
  EXPECT_EQ(bo.device, "rlc");
  EXPECT_EQ(bo.deviceHz, 2000);
  EXPECT_EQ(bo.q, 5);
  // Two values go to low, then high. The comparison is exact, so the parsed text must give the
  // same double as the literal.
  EXPECT_EQ(bo.gainErrorLow, 0.01);
  EXPECT_EQ(bo.gainErrorHigh, -0.02);
  // A single value fills both fields: "0.5" sets low and high alike.
  EXPECT_EQ(bo.offsetErrorLowDb, 0.5);
  EXPECT_EQ(bo.offsetErrorHighDb, 0.5);
  EXPECT_EQ(bo.noiseCounts, 2);
  // "meter@100" is split at the @ into the instrument and the point.
  EXPECT_EQ(bo.unplug, "meter");
  EXPECT_EQ(bo.unplugAtPoint, 100);
}

TEST(SweepOptions, HelpAndVersionPrintAndRun) {
  for (auto word : {"--help", "-h"}) {
    const TSweepCommandLine r = Parse({word, "--start", "bad"});  // the first of them decides
    EXPECT_FALSE(r.options);
    // An empty error together with no options tells help apart from a refusal.
    EXPECT_EQ(r.error, "");
    // rfind with position 0 matches only at the start, so this is a prefix test and the rest of
    // the help can change freely.
    EXPECT_EQ(r.out.rfind("Usage: selvane-sweep ", 0), 0u);
  }
  const TSweepCommandLine v = Parse({"--version"});
  // The newline in the prefix makes the version end its line, so a longer version string would
  // fail.
  EXPECT_EQ(v.out.rfind("selvane-sweep " SELVANE_VERSION "\n", 0), 0u);
}

TEST(SweepOptions, RefusesWithOneLine) {
  struct TCase {
    std::vector<std::string_view> args;
    const char* error;
  };
  // Rows about other options also carry "--out t", and bench rows carry --bench, so the complaint
  // under test is the only one to report. "1m" is refused because only capital M means mega; 1M
  // and 100k are each in range and fail only as a pair. Control characters come back as "?", which
  // keeps the message on one line.
  const TCase cases[] = {
      {{}, "--out TRACE.csv is missing"},
      {{"--out"}, "--out needs a value"},
      {{"--out="}, "--out needs a file name"},
      {{"--start", "5", "--out", "t"},
       "--start \"5\": a frequency from 10 Hz to 15 MHz, in Hz or with k or M (470, 5k, 2.2M)"},
      {{"--stop", "20M", "--out", "t"},
       "--stop \"20M\": a frequency from 10 Hz to 15 MHz, in Hz or with k or M (470, 5k, 2.2M)"},
      {{"--stop", "1m", "--out", "t"},
       "--stop \"1m\": a frequency from 10 Hz to 15 MHz, in Hz or with k or M (470, 5k, 2.2M)"},
      {{"--start", "1M", "--stop", "100k", "--out", "t"}, "the start frequency must lie below the stop frequency"},
      {{"--time", "0", "--out", "t"}, "--time \"0\": whole seconds from 1 to 100"},
      {{"--time", "2.5", "--out", "t"}, "--time \"2.5\": whole seconds from 1 to 100"},
      {{"--time", "101", "--out", "t"}, "--time \"101\": whole seconds from 1 to 100"},
      {{"--level", "0", "--out", "t"}, "--level \"0\": an output level in Vrms above 0"},
      {{"--level", "nan", "--out", "t"}, "--level \"nan\": an output level in Vrms above 0"},
      {{"--repeat", "0", "--out", "t"}, "--repeat \"0\": a number of sweeps from 1 to 1000"},
      {{"--at", "1k,,2k", "--out", "t"}, "--at \"1k,,2k\": frequencies from 10 Hz to 15 MHz between commas (1k,10k)"},
      {{"--probe=yes", "--out", "t"}, "--probe takes no value"},
      {{"--frobnicate", "--out", "t"}, "unknown option --frobnicate"},
      {{"stray", "--out", "t"}, "unexpected argument \"stray\""},
      {{"-\nx", "--out", "t"}, "unknown option -?x"},
      {{"--time", "1\n2", "--out", "t"}, "--time \"1?2\": whole seconds from 1 to 100"},
      // A forgotten value does not swallow the next option.
      {{"--comp", "--out", "t"}, "--comp needs a value"},
      {{"--out", "--json"}, "--out needs a value"},
      {{"--out", "--", "--json"}, "--out needs a value"},
      {{"--dut", "rc", "--out", "t"}, "the virtual bench's options need --bench"},
      {{"--bench", "--dut", "tube", "--out", "t"}, "--dut \"tube\": one of through, demo, rc, rlc, att20"},
      {{"--bench", "--unplug", "meter", "--out", "t"},
       "--unplug \"meter\": generator@POINT or meter@POINT, POINT from 0 to 2000"},
      {{"--bench", "--unplug", "probe@3", "--out", "t"},
       "--unplug \"probe@3\": generator@POINT or meter@POINT, POINT from 0 to 2000"},
      {{"--bench", "--meter-gain", "0.1,x", "--out", "t"},
       "--meter-gain \"0.1,x\": a relative error from -0.5 to 0.5, or two between a comma"},
  };
  // EXPECT lets the remaining rows run after a failure.
  for (const TCase& c : cases) {
    const TSweepCommandLine r = Parse(c.args);
    EXPECT_FALSE(r.options) << c.error;
    // The whole text is compared, so changing a range or wording in the parser means changing its
    // row here.
    EXPECT_EQ(r.error, c.error);
  }
}

}  // namespace
}  // namespace selvane
