// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual bench as the sweep command sees it for --bench: a bus with the
// virtual Selgen and Selmet plugged in and a device under test between them.
// The bench's library (sim/) defines MakeSweepBench; the program links it.
// Main thread (the bus itself may be read from the timer thread).
#pragma once

#include <memory>
#include <string>

#include "link/hid.h"
#include "sweep_cmd/sweep_options.h"

namespace selvane {

class ISweepBench {
 public:
  virtual ~ISweepBench() = default;
  virtual IHidBus& Bus() = 0;
  // Tells `onChange` (on the thread that plugs) whenever an instrument comes
  // or goes; an empty function detaches.
  virtual void SetChangeCallback(std::function<void()> onChange) = 0;
  // The 10:1 probe on the meter, as at a real bench.
  virtual void SetProbe(bool on) = 0;
  // "generator" or "meter".
  virtual void Unplug(const std::string& which) = 0;
};

// The bench for `o`, with the generator's level law the settings describe;
// both instruments plugged in.
std::unique_ptr<ISweepBench> MakeSweepBench(const TBenchOptions& o, float intercept, float maxSine);

}  // namespace selvane
