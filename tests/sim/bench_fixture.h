// SPDX-License-Identifier: GPL-3.0-or-later
// A main form in virtual time on the virtual bench: the controller runs on
// the bench's bus, and the test (the window thread) rescans it after each
// plug or unplug, as the window's glue does when the bus signals a change.
#pragma once

#include "link/hid_controller.h"
#include "sim/virtual_bench.h"
#include "support/form_fixture.h"

namespace selvane::sim {

struct TBenchFixture : test::TFormFixture {
  TBenchFixture() { form.AttachSelvaneCtl(&ctl); }
  ~TBenchFixture() { form.AttachSelvaneCtl(nullptr); }
  void PlugBoth() {
    bench.PlugGenerator();
    bench.PlugMeter();
    ctl.Rescan();
  }
  // The sweep time set, both instruments plugged in and Run pressed: repeated
  // sweeps when Auto is down, as it is by default. Whether both were claimed
  // is the caller's to check.
  void RunWithSweepTime(int seconds) {
    form.SwGaugeBar.Position = seconds;
    form.SwGaugeBarChange();
    PlugBoth();
    Press(form.RunBtn);
  }

  TVirtualBench bench;
  THidController ctl{bench.Bus()};
};

}  // namespace selvane::sim
