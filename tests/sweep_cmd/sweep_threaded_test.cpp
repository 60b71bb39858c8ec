// SPDX-License-Identifier: GPL-3.0-or-later
// selvane-sweep with the program's own timer thread and main loop: the ticks
// post to the loop from their thread while the main thread runs the form, and
// an interrupt from the main loop's poll ends the run with the generator
// stopped. Waits only for the run to end.
#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "config/config_file.h"
#include "graph/trace_csv.h"
#include "sim/sweep_bench.h"
#include "support/silent_dialogs.h"
#include "sweep_cmd/sweep_run.h"

namespace selvane {
namespace {

struct TRealRun {
  int status = -1;
  std::string err;
};

TRealRun RunReal(sim::TSweepVirtualBench& bench, const TSweepOptions& o, std::function<int()> interrupted) {
  THeadlessLoop loop;
  SetWaitEnv(&loop);
  std::ostringstream out, err;
  TRealRun r;
  {
    TPeriodicTimer timer;
    TSweepHost host{loop, timer, bench.Bus(), &bench, out, err};
    host.interrupted = std::move(interrupted);
    r.status = RunSweepCommand(o, host);
  }
  SetWaitEnv(nullptr);
  r.err = err.str();
  return r;
}

TEST(SweepCommandThreaded, ARunOnTheRealTimerEndsWithItsTable) {
  test::TSilentDialogs quiet;
  ReadConfigText("", quiet);
  TSweepOptions o;
  o.bench = true;
  o.seconds = 1;
  o.outPath = std::string(::testing::TempDir()) + "/sweep_threaded_" + std::to_string(getpid()) + ".csv";
  sim::TSweepVirtualBench bench(o.benchOptions, 0.033f, 2.55f);
  const TRealRun r = RunReal(bench, o, {});
  EXPECT_EQ(r.status, kSweepDone) << r.err;
  std::stringstream text;
  text << std::ifstream(o.outPath, std::ios::binary).rdbuf();
  const TTraceCsvRead t = ParseTraceCsv(text.str());
  EXPECT_EQ(t.error, "");
  EXPECT_EQ(t.points.size(), 21u);
  EXPECT_FALSE(bench.Bench().Generator().State().running);

  // Interrupted once the sweep runs: no table, the generator stopped.
  std::remove(o.outPath.c_str());
  o.seconds = 5;
  sim::TSweepVirtualBench second(o.benchOptions, 0.033f, 2.55f);
  const TRealRun i = RunReal(second, o,
                             [&second] { return second.Bench().Generator().State().words > 4 ? SIGINT : 0; });
  EXPECT_EQ(i.status, kSweepInterrupted);
  EXPECT_FALSE(second.Bench().Generator().State().running);
  EXPECT_FALSE(std::ifstream(o.outPath).good());
}

}  // namespace
}  // namespace selvane
