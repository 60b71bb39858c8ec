// SPDX-License-Identifier: GPL-3.0-or-later
// selvane-sweep on the virtual bench in virtual time: its table is the
// window's export of the same sweep, and every way a run ends has its exit
// status, its one line on stderr and its file (or none).
#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/output_level.h"
#include "entry/instance_guard.h"
#include "graph/trace_csv.h"
#include "sim/bench_fixture.h"
#include "support/sweep_command_fixture.h"

namespace selvane {
namespace {

std::string TempPath(const std::string& what) {
  return std::string(::testing::TempDir()) + "/sweep_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(getpid()) + "_" + what;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<none>";
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Without the date line, which each writer takes from its own clock.
std::string WithoutDate(const std::string& text) {
  if (text.rfind("# Date: ", 0) != 0) return text;
  return text.substr(text.find("\r\n") + 2);
}

std::string UniqueNamespace() {
  return "selvane-test/" + std::to_string(getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
}

// The same sweep in the window's model and by the command: range through the
// entry, sweep time, level, probe, a device with a noisy, erring meter.
TEST(SweepCommand, ItsTableIsTheWindowsExportOfTheSameSweep) {
  const std::string cmdPath = TempPath("cmd.csv"), winPath = TempPath("win.csv");
  for (bool probe : {false, true}) {
    test::TSweepCommandFixture c;
    std::vector<std::string> args = {"--bench", "--dut",          "rlc",      "--q",   "5",       "--start", "1k",
                                     "--stop",  "100k",           "--time",   "3",     "--level", "0.5",     "--noise",
                                     "3",       "--meter-offset", "0.5,-0.3", "--out", cmdPath};
    if (probe) args.push_back("--probe");
    const test::TSweepCommandRun r = c.Run(args);
    ASSERT_EQ(r.status, kSweepDone) << r.err;

    sim::TBenchFixture w;
    w.bench.SetDevice(sim::MakeRlcBandPass(10000, 5));
    sim::TMeterErrors e;
    e.offsetErrorLowDb = 0.5;
    e.offsetErrorHighDb = -0.3;
    e.noiseCounts = 3;
    w.bench.Meter().SetErrors(e);
    w.PlugBoth();
    w.dialogs.inputs = {"1k", "100k"};
    w.form.FSetBtnClick(1);
    w.form.FSetBtnClick(2);
    w.form.SwGaugeBar.SetPosition(3);
    w.form.SineGaugeBar.SetPosition(LevelToCode(0.5, 0.033f, 2.55f));
    if (probe) {
      w.bench.SetProbe(true);
      w.Press(w.form.ProbeBtn);
    }
    w.Press(w.form.SingleSweepBtn);
    w.Press(w.form.RunBtn);
    for (int i = 0; i < 200 && w.form.RunBtn.IsDown(); ++i) w.Tick();
    ASSERT_FALSE(w.form.RunBtn.IsDown());
    w.dialogs.csvSaveAs = winPath;
    w.form.Exporttrace1Click();

    const std::string cmd = ReadFile(cmdPath), win = ReadFile(winPath);
    EXPECT_EQ(WithoutDate(cmd), WithoutDate(win));
    EXPECT_EQ(cmd.substr(0, cmd.find("\r\n")), "# Date: 2026-12-25 12:00:00 UTC");
    const TTraceCsvRead table = ParseTraceCsv(cmd);
    ASSERT_EQ(table.error, "");
    EXPECT_EQ(table.points.size(), 61u);
    EXPECT_NEAR(table.points.front().freq, 1000, 0.2);
    EXPECT_NEAR(table.points.back().freq, 100000, 0.2);
    EXPECT_NE(cmd.find(probe ? "# Probe: 10:1\r\n" : "# Probe: off\r\n"), std::string::npos);
  }
  std::remove(cmdPath.c_str());
  std::remove(winPath.c_str());
}

// The trace relative to the output: a through connection reads 0 dB at any
// level; the same levels as the plain table less the output's dBV.
TEST(SweepCommand, ReOutputReadsAThroughConnectionAsZero) {
  const std::string path = TempPath("re.csv");
  for (const char* level : {"0.1", "1.5"}) {
    test::TSweepCommandFixture c;
    const test::TSweepCommandRun r = c.Run({"--bench", "--re-output", "--time", "1", "--level", level, "--out", path});
    ASSERT_EQ(r.status, kSweepDone) << r.err;
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("# Level reference: dB re output\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nFrequency (Hz),Live (dB re output),Overlay (dB re output)\r\n"), std::string::npos);
    const TTraceCsvRead t = ParseTraceCsv(text);
    ASSERT_EQ(t.error, "");
    for (const TTracePoint& p : t.points) EXPECT_NEAR(p.db, 0, 0.06) << level << " at " << p.freq;
  }
  std::remove(path.c_str());
}

// A mask that names its reference is judged in it, whichever the table is
// written in: through at 0.5 Vrms reads 0 dB re output and -6 dB re 1 V.
TEST(SweepCommand, AMaskIsJudgedInTheReferenceItsHeaderNames) {
  const std::string out = TempPath("out.csv"), reOut = TempPath("re-output.csv"), reVolt = TempPath("re-1v.csv");
  WriteFile(reOut, "Frequency (Hz),Upper (dB re output),Lower (dB re output)\n10,1,-1\n15000000,1,-1\n");
  WriteFile(reVolt, "Frequency (Hz),Upper (dB re 1 V),Lower (dB re 1 V)\n10,1,-1\n15000000,1,-1\n");
  struct Case {
    std::string mask;
    bool reOutput;
    int status;
  };
  const Case cases[] = {
      {reOut, false, kSweepDone},
      {reOut, true, kSweepDone},
      {reVolt, false, kSweepFail},
      {reVolt, true, kSweepFail},
  };
  for (const Case& k : cases) {
    std::vector<std::string> args = {"--bench", "--time", "1", "--level", "0.5", "--limits", k.mask, "--out", out};
    if (k.reOutput) args.push_back("--re-output");
    test::TSweepCommandFixture c;
    const test::TSweepCommandRun r = c.Run(args);
    EXPECT_EQ(r.status, k.status) << k.mask << (k.reOutput ? " --re-output: " : ": ") << r.err << r.out;
  }
  for (const std::string& p : {out, reOut, reVolt}) std::remove(p.c_str());
}

// The verdict leaves a limit's gap unchecked: the RC low-pass passes a mask
// whose upper limit holds to 100 Hz and again from 1 MHz only, where a line
// bridged across the gap would lie 9 dB under it at 1 kHz.
TEST(SweepCommand, AMaskLimitLeftEmptyOnMiddleRowsIsNotCheckedThere) {
  const std::string out = TempPath("out.csv"), mask = TempPath("gap-mask.csv");
  WriteFile(mask, "Frequency (Hz),Upper (dB),Lower (dB)\n10,1,-1\n100,1,-1\n200,,-1\n1000000,-50,\n15000000,-50,\n");
  test::TSweepCommandFixture c;
  const test::TSweepCommandRun r = c.Run({"--bench", "--dut", "rc", "--time", "1", "--limits", mask, "--out", out});
  EXPECT_EQ(r.status, kSweepDone) << r.err << r.out;
  for (const std::string& p : {out, mask}) std::remove(p.c_str());
}

struct TEndCase {
  const char* name;
  std::vector<std::string> args;  // "OUT" and "MASK" stand for the paths
  int status;
  const char* errLine;  // stderr, whole ("" for none)
  bool written;         // the table replaced the old file
};

TEST(SweepCommand, EachEndHasItsStatusItsLineAndItsFile) {
  const std::string out = TempPath("out.csv"), mask = TempPath("mask.csv");
  WriteFile(mask, "Frequency (Hz),Upper (dB),Lower (dB)\n10,1,-1\n15000000,1,-1\n");
  const TEndCase cases[] = {
      {"done", {"--bench", "--time", "1", "--out", "OUT"}, kSweepDone, "", true},
      {"PASS", {"--bench", "--time", "1", "--limits", "MASK", "--out", "OUT"}, kSweepDone, "", true},
      {"FAIL", {"--bench", "--dut", "rc", "--time", "1", "--limits", "MASK", "--out", "OUT"}, kSweepFail, "", true},
      {"meter unplugged",
       {"--bench", "--time", "1", "--unplug", "meter@10", "--out", "OUT"},
       kSweepCouldNotMeasure,
       "selvane-sweep: stopped: the meter was unplugged; no file written\n",
       false},
      {"generator unplugged",
       {"--bench", "--time", "1", "--unplug", "generator@15", "--out", "OUT"},
       kSweepCouldNotMeasure,
       "selvane-sweep: stopped: the generator was unplugged; no file written\n",
       false},
      {"unreadable mask",
       {"--bench", "--limits", "/nonexistent/mask.csv", "--out", "OUT"},
       kSweepCouldNotMeasure,
       "selvane-sweep: cannot read the limits from /nonexistent/mask.csv: No such file or directory\n",
       false},
      {"stop below start",
       {"--bench", "--start", "1M", "--stop", "100k", "--out", "OUT"},
       kSweepCouldNotMeasure,
       "",  // the parser's line, checked in the options test
       false},
      {"a level above the generator's",
       {"--bench", "--level", "2", "--out", "OUT"},
       kSweepCouldNotMeasure,
       "selvane-sweep: --level: the generator's output runs from 0.023 to 1.803 Vrms\n",
       false},
      {"no file to write to",
       {"--bench", "--time", "1", "--out", "/nonexistent/out.csv"},
       kSweepCouldNotMeasure,
       "selvane-sweep: cannot write /nonexistent/out.csv: No such file or directory\n",
       false},
  };
  for (const TEndCase& k : cases) {
    WriteFile(out, "old table\n");
    std::vector<std::string> args;
    for (const std::string& a : k.args) args.push_back(a == "OUT" ? out : a == "MASK" ? mask : a);
    test::TSweepCommandFixture c;
    const test::TSweepCommandRun r = c.Run(args);
    EXPECT_EQ(r.status, k.status) << k.name << ": " << r.err;
    if (*k.errLine) {
      EXPECT_EQ(r.err, k.errLine) << k.name;
    }
    if (k.status != kSweepCouldNotMeasure) {
      EXPECT_EQ(r.err, "") << k.name;
    }
    const std::string now = ReadFile(out);
    EXPECT_EQ(now != "old table\n", k.written) << k.name;
    if (k.written) {
      EXPECT_EQ(ParseTraceCsv(now).error, "") << k.name;
    }
    if (c.bench && c.bench->Bench().GeneratorPlugged()) {
      // The generator was left stopped, with its closing words.
      EXPECT_FALSE(c.bench->Bench().Generator().State().running) << k.name;
    }
  }
  std::remove(out.c_str());
  std::remove(mask.c_str());
}

TEST(SweepCommand, WithoutInstrumentsItMeasuresNothing) {
  sim::TVirtualBench empty;  // nothing plugged in
  const std::string out = TempPath("out.csv");
  for (bool meter : {false, true}) {
    if (meter) empty.PlugMeter();
    test::TSweepCommandFixture c;
    c.bus = &empty.Bus();
    c.guardNamespace = UniqueNamespace();
    const test::TSweepCommandRun r = c.Run({"--time", "1", "--out", out});
    EXPECT_EQ(r.status, kSweepCouldNotMeasure);
    EXPECT_EQ(r.err, meter ? "selvane-sweep: no instruments: the generator (Selgen) is not connected\n"
                           : "selvane-sweep: no instruments: neither the generator (Selgen) nor the meter (Selmet) "
                             "is connected\n");
    EXPECT_EQ(ReadFile(out), "<none>");
  }
}

// The window (or another command) holds the instruments' guard: refused
// before anything is opened. On the bench no guard is taken.
TEST(SweepCommand, AHeldGuardRefusesTheRunButNotTheBench) {
  const std::string ns = UniqueNamespace();
  struct TRow {
    const char* name;
    const char* line;
  } rows[] = {
      {"Selvane",
       "selvane-sweep: cannot measure: Selvane (the window or another selvane-sweep) is running and holds "
       "the instruments\n"},
      {"Selmet", "selvane-sweep: cannot measure: the meter's own control program, Selmet, is running\n"},
      {"Selgen", "selvane-sweep: cannot measure: the generator's own control program, Selgen, is running\n"},
  };
  const std::string out = TempPath("out.csv");
  for (const TRow& row : rows) {
    TGuardResult result;
    std::string error;
    const auto held = TNamedGuard::Create(row.name, result, error, ns);
    ASSERT_EQ(result, TGuardResult::Created) << error;
    sim::TVirtualBench bench;
    bench.PlugGenerator();
    bench.PlugMeter();
    test::TSweepCommandFixture c;
    c.bus = &bench.Bus();
    c.guardNamespace = ns;
    const test::TSweepCommandRun r = c.Run({"--time", "1", "--out", out});
    EXPECT_EQ(r.status, kSweepCouldNotMeasure) << row.name;
    EXPECT_EQ(r.err, row.line);
    EXPECT_EQ(bench.Generator().State().words, 0u) << row.name;  // nothing was opened
    test::TSweepCommandFixture b;
    b.guardNamespace = ns;
    EXPECT_EQ(b.Run({"--bench", "--time", "1", "--out", out}).status, kSweepDone) << row.name;
  }
  std::remove(out.c_str());
}

// Ctrl+C halfway, or a hang-up or a termination: the generator gets its
// stop words, the old file stays, the status names the signal.
TEST(SweepCommand, AnInterruptStopsTheGeneratorAndWritesNothing) {
  const std::string out = TempPath("out.csv");
  const struct { int signal, status; } cases[] = {{SIGINT, 130}, {SIGHUP, 129}, {SIGTERM, 143}};
  for (const auto& k : cases) {
    WriteFile(out, "old table\n");
    test::TSweepCommandFixture c;
    c.interrupted = [&c, &k] { return c.loop.steps >= 20 ? k.signal : 0; };
    const test::TSweepCommandRun r = c.Run({"--bench", "--time", "2", "--out", out});
    EXPECT_EQ(r.status, k.status);
    EXPECT_EQ(r.err, "selvane-sweep: interrupted; no file written\n");
    EXPECT_EQ(ReadFile(out), "old table\n");
    const sim::TGeneratorState g = c.bench->Bench().Generator().State();
    EXPECT_FALSE(g.running);
    EXPECT_GE(g.stopWords, 3);
    EXPECT_EQ(g.levelCode, 0);  // the closing sequence
  }
  EXPECT_EQ(kSweepInterrupted, 130);
  std::remove(out.c_str());
}

// What can be known before the sweep is refused before it, so a long run is
// not wasted: nowhere to write the table, a mask beside the sweep, an unplug
// beyond its points. No step is swept and the old file stays.
TEST(SweepCommand, RefusesBeforeSweepingWhatCannotEndWell) {
  const std::string dir = TempPath("dir"), out = TempPath("out.csv"), mask = TempPath("mask.csv");
  ::mkdir(dir.c_str(), 0700);
  WriteFile(mask, "10,1,-1\n1000,1,-1\n");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--out", "/nonexistent/out.csv"}, "cannot write /nonexistent/out.csv: No such file or directory"},
      {{"--out", dir}, "cannot write " + dir + ": it is a folder"},
      {{"--out", dir + "/"}, "cannot write " + dir + "/: it is a folder"},
      {{"--out", "/dev/null"}, "cannot write /dev/null: it is not a regular file"},
      {{"--out", out + "/t.csv"}, "cannot write " + out + "/t.csv: Not a directory"},
      {{"--start", "10k", "--limits", mask, "--out", out},
       "the limits in " + mask + " cover none of the sweep's frequencies, 10.00 KHz to 15.00 MHz"},
      {{"--unplug", "meter@21", "--out", out}, "--unplug: point 21 lies beyond the sweep's 21 points (0 to 20)"},
  };
  for (const auto& k : cases) {
    WriteFile(out, "old table\n");
    std::vector<std::string> args = {"--bench", "--time", "1"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    test::TSweepCommandFixture c;
    const test::TSweepCommandRun r = c.Run(args);
    EXPECT_EQ(r.status, kSweepCouldNotMeasure) << k.err;
    EXPECT_EQ(r.err, "selvane-sweep: " + k.err + "\n");
    EXPECT_EQ(c.loop.steps, 0) << k.err;
    EXPECT_EQ(ReadFile(out), "old table\n") << k.err;
  }
  // The mask reaches the sweep only by the generator's step below 10 kHz:
  // swept; its one point checked (the table written, as PASS).
  WriteFile(mask, "10,1,-1\n10000,1,-1\n");
  test::TSweepCommandFixture c;
  const test::TSweepCommandRun r = c.Run({"--bench", "--time", "1", "--start", "10k", "--limits", mask, "--out", out});
  EXPECT_EQ(r.status, kSweepDone) << r.err;
  EXPECT_NE(r.out.find("1 of 21 points checked"), std::string::npos) << r.out;
  ::rmdir(dir.c_str());
  std::remove(out.c_str());
  std::remove(mask.c_str());
}

// The generator's ends lie a fraction of a step outside --start and --stop
// (10 kHz gives 9999.983 Hz, 15 MHz 15000000.037 Hz): a mask drawn to the
// nominal edges checks them, so an RC's fall at the last point fails.
TEST(SweepCommand, AMaskToTheNominalEdgesChecksTheEndPoints) {
  const std::string out = TempPath("out.csv"), mask = TempPath("mask.csv");
  WriteFile(mask, "10000,,-2.5\n15000000,,-2.5\n");
  test::TSweepCommandFixture c;
  const test::TSweepCommandRun r = c.Run({"--bench", "--dut", "rc", "--dut-freq", "15M", "--time", "1", "--start",
                                          "10k", "--stop", "15M", "--limits", mask, "--out", out});
  EXPECT_EQ(r.status, kSweepFail) << r.err;
  EXPECT_NE(r.out.find("\nFAIL, worst margin -0.52 dB at 15.00 MHz, 21 of 21 points checked\n"), std::string::npos)
      << r.out;
  std::remove(out.c_str());
  std::remove(mask.c_str());
}

// The progress follows the sweep's ticks: halfway through the run it says
// about half, and the time left is what the remaining ticks take.
TEST(SweepCommand, ProgressFollowsTheTicks) {
  const std::string out = TempPath("out.csv");
  for (const char* repeat : {"1", "2"}) {
    test::TSweepCommandFixture c;
    c.progress = true;
    std::vector<std::pair<int, std::string>> shown;  // step, the last progress text
    c.loop.onStep = [&c, &shown](int step) {
      const std::string e = c.err.str();
      const size_t at = e.rfind('\r');
      if (at != std::string::npos) shown.push_back({step, e.substr(at + 1)});
    };
    const test::TSweepCommandRun r = c.Run({"--bench", "--time", "2", "--repeat", repeat, "--out", out});
    ASSERT_EQ(r.status, kSweepDone) << r.err;
    const double steps = c.loop.steps;
    ASSERT_GT(shown.size(), 20u);
    for (const auto& [step, text] : shown) {
      int percent = -1, whole = -1, tenth = -1;
      ASSERT_EQ(std::sscanf(text.c_str(), "selvane-sweep: %d %%, %d.%d s left", &percent, &whole, &tenth), 3) << text;
      EXPECT_NEAR(percent, 100 * step / steps, 8) << repeat << " at step " << step << " of " << steps;
      EXPECT_NEAR(whole + tenth / 10.0, (steps - step) * 0.05, 0.4) << repeat << " at step " << step;
    }
  }
  std::remove(out.c_str());
}

// --repeat runs the sweeps back to back and the run ends with the last one.
TEST(SweepCommand, RepeatRunsTheSweepsBackToBack) {
  const std::string out = TempPath("out.csv");
  int steps[2] = {};
  for (int repeat : {1, 3}) {
    test::TSweepCommandFixture c;
    const test::TSweepCommandRun r = c.Run({"--bench", "--dut", "rc", "--time", "1", "--repeat", std::to_string(repeat),
                                            "--out", out});
    ASSERT_EQ(r.status, kSweepDone) << r.err;
    steps[repeat == 3] = c.loop.steps;
    EXPECT_EQ(ParseTraceCsv(ReadFile(out)).points.size(), 21u);
  }
  // Two more sweeps of at least their 21 points each, and one tick or two
  // before the first.
  const int cycle = (steps[1] - steps[0]) / 2;
  EXPECT_EQ((steps[1] - steps[0]) % 2, 0);
  EXPECT_GE(cycle, 21);
  EXPECT_LE(steps[0] - cycle, 2);
  std::remove(out.c_str());
}

// --comp takes a reference's deviations from its own baseline off every
// point: the same sweep again reads flat at the reference's baseline.
TEST(SweepCommand, CompensationByAReferenceOfTheSameSweep) {
  const std::string ref = TempPath("ref.csv"), out = TempPath("out.csv");
  const std::vector<std::string> sweep = {"--bench", "--dut", "rc", "--time", "1"};
  auto with = [&sweep](std::vector<std::string> more) {
    more.insert(more.begin(), sweep.begin(), sweep.end());
    return more;
  };
  test::TSweepCommandFixture a;
  ASSERT_EQ(a.Run(with({"--out", ref})).status, kSweepDone);
  const TTraceCsvRead raw = ParseTraceCsv(ReadFile(ref));
  ASSERT_EQ(raw.error, "");
  ASSERT_LT(raw.points.back().db, -40);  // the RC's fall
  test::TSweepCommandFixture b;
  const test::TSweepCommandRun r = b.Run(with({"--comp", ref, "--out", out}));
  ASSERT_EQ(r.status, kSweepDone) << r.err;
  const std::string text = ReadFile(out);
  const TTraceCsvRead t = ParseTraceCsv(text);
  ASSERT_EQ(t.error, "");
  ASSERT_EQ(t.points.size(), raw.points.size());
  for (const TTracePoint& p : t.points) EXPECT_NEAR(p.db, t.points.front().db, 1e-9) << p.freq;
  EXPECT_NEAR(t.points.front().db, raw.points.front().db, 0.05);
  EXPECT_NE(text.find("# Compensation: " + ref + "\r\n"), std::string::npos);

  // A newline in the reference's name stays on the table's one line.
  const std::string odd = TempPath("re\nf.csv");
  WriteFile(odd, ReadFile(ref));
  test::TSweepCommandFixture n;
  ASSERT_EQ(n.Run(with({"--comp", odd, "--out", out})).status, kSweepDone);
  const std::string named = ReadFile(out);
  EXPECT_EQ(ParseTraceCsv(named).error, "");
  EXPECT_EQ(ParseTraceCsv(named).points.size(), raw.points.size());
  EXPECT_NE(named.find("# Compensation: " + TempPath("re?f.csv") + "\r\n"), std::string::npos);
  std::remove(odd.c_str());

  WriteFile(ref, "1000,0\n1000000,0\n");  // a reference of part of the range
  test::TSweepCommandFixture d;
  const test::TSweepCommandRun other = d.Run(with({"--comp", ref, "--out", out}));
  EXPECT_EQ(other.status, kSweepCouldNotMeasure);
  EXPECT_EQ(other.err, "selvane-sweep: cannot use the reference " + ref +
                           ": the table does not cover the whole sweep, 10.06 Hz to 15.00 MHz.\n");
  std::remove(ref.c_str());
  std::remove(out.c_str());
}

}  // namespace
}  // namespace selvane
