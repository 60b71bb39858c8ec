// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual bench behind selvane-sweep --bench: the bench set up from the
// command's options, seen through the command's bench interface. Tests reach
// the bench itself to look at what the instruments received. Main thread.
#pragma once

#include "sim/virtual_bench.h"
#include "sweep_cmd/sweep_bench.h"

namespace selvane::sim {

class TSweepVirtualBench final : public ISweepBench {
 public:
  TSweepVirtualBench(const TBenchOptions& o, float intercept, float maxSine);
  IHidBus& Bus() override { return bench_.Bus(); }
  void SetChangeCallback(std::function<void()> onChange) override {
    bench_.Bus().SetChangeCallback(std::move(onChange));
  }
  void SetProbe(bool on) override { bench_.SetProbe(on); }
  void Unplug(const std::string& which) override;
  TVirtualBench& Bench() { return bench_; }

 private:
  TVirtualBench bench_;
};

}  // namespace selvane::sim
