// SPDX-License-Identifier: GPL-3.0-or-later
// selvane-sweep: one measurement from a script, without a window or a
// display. The command line, the settings, Ctrl+C, and the bus: the real
// instruments through hidapi, or the virtual bench with --bench.
#include <csignal>
#include <iostream>
#include <memory>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "config/config_file.h"
#include "link/hidapi_bus.h"
#include "sweep_cmd/command_dialogs.h"
#include "sweep_cmd/sweep_run.h"

namespace {

volatile std::sig_atomic_t g_signal = 0;

// Only the signal's number: the main loop sees it within one of its turns
// and stops the run as Ctrl+C does.
extern "C" void OnInterrupt(int signal) { g_signal = signal; }

}  // namespace

int main(int argc, char** argv) {
  using namespace selvane;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const TSweepCommandLine cl = ParseSweepCommandLine(args);
  if (!cl.error.empty()) {
    std::cerr << kSweepCommand << ": " << cl.error << "; see " << kSweepCommand << " --help\n";
    return kSweepCouldNotMeasure;
  }
  if (!cl.options) {
    std::cout << cl.out;
    return 0;
  }
  const TSweepOptions& o = *cl.options;

  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);

  // The settings the window reads, with its boxes as lines on stderr.
  TCommandDialogs configDialogs(std::cerr);
  ReadConfig(DefaultConfigPath(), configDialogs);
  const TConfigRecord cfg = GetConfig();

  THeadlessLoop loop;
  SetWaitEnv(&loop);
  // hidapi is set up here, before the engine's timer thread exists.
  std::unique_ptr<ISweepBench> bench = o.bench ? MakeSweepBench(o.benchOptions, cfg.Intercept, cfg.MaxSine) : nullptr;
  std::unique_ptr<THidapiBus> hidapi = bench ? nullptr : std::make_unique<THidapiBus>();
  int status;
  {
    TPeriodicTimer timer;
    TSweepHost host{loop,        timer,     bench ? bench->Bus() : static_cast<IHidBus&>(*hidapi),
                    bench.get(), std::cout, std::cerr};
    host.interrupted = [] { return static_cast<int>(g_signal); };
    host.progress = ::isatty(STDERR_FILENO) == 1;
    status = RunSweepCommand(o, host);
  }
  SetWaitEnv(nullptr);
  return status;
}
