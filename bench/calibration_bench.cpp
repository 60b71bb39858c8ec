// SPDX-License-Identifier: GPL-3.0-or-later
// The whole calibration (initial scan, 70 readings, resulting scan, save and
// read-back) on the virtual bench in virtual time: what a test of it costs.
#include <benchmark/benchmark.h>

#include "form/calibr_dialog.h"
#include "sim/bench_fixture.h"
#include "support/virtual_wait.h"

namespace {

void BM_WholeCalibration(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto f = std::make_unique<selvane::sim::TBenchFixture>();
    selvane::test::TVirtualWait time(*f);
    f->PlugBoth();
    selvane::TCalibrDialog& dlg = f->form.CalibrDialog;
    dlg.RunModal = [&dlg] { dlg.OKBtnClick(); };
    f->dialogs.answers = {true};
    state.ResumeTiming();
    f->form.Calibration1Click();
    benchmark::DoNotOptimize(f->engine.Cal.Entry(false, 7));
    state.PauseTiming();
    if (dlg.ModalResult != selvane::TModalResult::OK) state.SkipWithError("the calibration did not complete");
    state.counters["virtual_s"] = time.now / 1000.0;
    f.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WholeCalibration)->Unit(benchmark::kMillisecond);

}  // namespace
