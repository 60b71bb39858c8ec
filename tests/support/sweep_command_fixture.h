// SPDX-License-Identifier: GPL-3.0-or-later
// selvane-sweep's run in virtual time: the command's main loop fires one
// engine tick per turn and runs what the tick posted, on the test's thread;
// --bench runs on the command's own virtual bench, with the defaults of the
// settings file.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "sim/sweep_bench.h"
#include "support/form_fixture.h"
#include "sweep_cmd/sweep_run.h"

namespace selvane::test {

class TVirtualLoop final : public ICommandLoop {
 public:
  void PostRefresh() override {
    PostCall([this] {
      if (onRefresh) onRefresh();
    });
  }
  void PostCall(std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(fn));
  }
  void Step() override {
    ++steps;
    if (onStep) onStep(steps);
    timer.Fire();
    RunPending();
  }
  void RunPending() override {
    for (int round = 0; round < 8; ++round) {
      std::deque<std::function<void()>> batch;
      {
        std::lock_guard lock(mutex_);
        batch.swap(queue_);
      }
      if (batch.empty()) return;
      for (auto& fn : batch) fn();
    }
  }
  TManualTimer timer;
  int steps = 0;
  std::function<void(int)> onStep;

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
};

struct TSweepCommandRun {
  int status = -1;
  std::string out, err;
};

struct TSweepCommandFixture {
  TSweepCommandFixture() {
    TRecordingDialogs quiet;
    ReadConfigText("", quiet);
  }
  // Runs the command line `args` (without the program's name). With
  // --bench on `bench` (made here unless the test made one), else on `bus`.
  TSweepCommandRun Run(const std::vector<std::string>& args) {
    TSweepCommandRun r;
    std::vector<std::string_view> views(args.begin(), args.end());
    const TSweepCommandLine cl = ParseSweepCommandLine(views);
    if (!cl.options) {
      r.status = kSweepCouldNotMeasure;
      r.err = cl.error;
      return r;
    }
    const TConfigRecord cfg = GetConfig();
    if (cl.options->bench && !bench)
      bench = std::make_unique<sim::TSweepVirtualBench>(cl.options->benchOptions, cfg.Intercept, cfg.MaxSine);
    out.str("");
    err.str("");
    IHidBus& b = cl.options->bench ? bench->Bus() : *bus;
    TSweepHost host{loop, loop.timer, b, cl.options->bench ? bench.get() : nullptr, out, err};
    host.interrupted = interrupted;
    host.progress = progress;
    host.guardNamespace = guardNamespace;
    host.date = [] { return std::string("2026-12-25 12:00:00 UTC"); };
    r.status = RunSweepCommand(*cl.options, host);
    r.out = out.str();
    r.err = err.str();
    return r;
  }

  TVirtualLoop loop;
  std::unique_ptr<sim::TSweepVirtualBench> bench;
  IHidBus* bus = nullptr;
  std::function<int()> interrupted;  // a signal number, 0 for none
  bool progress = false;
  // The run's output and error streams, readable while it runs.
  std::ostringstream out, err;
  std::string guardNamespace = "selvane-test/sweep/";
};

}  // namespace selvane::test
