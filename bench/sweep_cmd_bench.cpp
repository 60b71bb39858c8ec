// SPDX-License-Identifier: GPL-3.0-or-later
// selvane-sweep's speed on the virtual bench with the program's own timer
// and main loop (real time): from the command's start to the first word the
// generator receives, a 10 s sweep's wall time from start to exit, and the
// CPU the command uses while it sweeps (user + system time over wall time,
// percent of one core).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>

#include "config/config_file.h"
#include "sim/sweep_bench.h"
#include "support/silent_dialogs.h"
#include "sweep_cmd/sweep_run.h"

namespace selvane {
namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::string OutPath() { return "/tmp/selvane_sweep_bench_" + std::to_string(getpid()) + ".csv"; }

struct TRunFigures {
  double firstWordS = 0, wallS = 0, cpuS = 0;
  int status = -1;
};

// One whole command from its start: settings, the bench, the loop, the timer.
// `stopAtFirstWord` ends it (as Ctrl+C would) once the generator has a word.
TRunFigures RunOnce(int seconds, bool stopAtFirstWord) {
  TRunFigures f;
  const Clock::time_point t0 = Clock::now();
  const double cpu0 = CpuSeconds();
  test::TSilentDialogs quiet;
  ReadConfigText("", quiet);
  TSweepOptions o;
  o.bench = true;
  o.seconds = seconds;
  o.outPath = OutPath();
  sim::TSweepVirtualBench bench(o.benchOptions, 0.033f, 2.55f);
  THeadlessLoop loop;
  SetWaitEnv(&loop);
  std::ostringstream out, err;
  {
    TPeriodicTimer timer;
    TSweepHost host{loop, timer, bench.Bus(), &bench, out, err};
    host.interrupted = [&] {
      if (f.firstWordS == 0 && bench.Bench().Generator().State().words > 0)
        f.firstWordS = std::chrono::duration<double>(Clock::now() - t0).count();
      return stopAtFirstWord && f.firstWordS > 0 ? SIGINT : 0;
    };
    f.status = RunSweepCommand(o, host);
  }
  SetWaitEnv(nullptr);
  f.wallS = std::chrono::duration<double>(Clock::now() - t0).count();
  f.cpuS = CpuSeconds() - cpu0;
  std::remove(o.outPath.c_str());
  return f;
}

void BM_StartToFirstGeneratorWord(benchmark::State& state) {
  for (auto _ : state) {
    const TRunFigures f = RunOnce(1, true);
    state.SetIterationTime(f.firstWordS);
  }
}
BENCHMARK(BM_StartToFirstGeneratorWord)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TenSecondSweep(benchmark::State& state) {
  TRunFigures f;
  for (auto _ : state) {
    f = RunOnce(10, false);
    state.SetIterationTime(f.wallS);
  }
  state.counters["exit_status"] = f.status;
  state.counters["cpu_percent"] = 100 * f.cpuS / f.wallS;
}
BENCHMARK(BM_TenSecondSweep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace selvane

BENCHMARK_MAIN();
