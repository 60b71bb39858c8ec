// SPDX-License-Identifier: GPL-3.0-or-later
// selvane-bench: the analyzer on a virtual bench. The same windows as the
// program itself, but the instruments are the virtual Selgen and Selmet, with
// a device under test between them, chosen in a small companion panel. It
// touches no hardware, so it takes none of the program's single-instance guards.
#include <functional>

#include "config/config_file.h"
#include "qtgui/qt_program.h"
#include "sim/bench_app/bench_panel.h"
#include "sim/virtual_bench.h"

int main(int argc, char** argv) {
  selvane::TQtProgram qt(argc, argv);
  selvane::ReadConfig(selvane::DefaultConfigPath(), qt.Dialogs());
  selvane::sim::TVirtualBench bench;
  // The virtual generator keeps the level law the settings describe.
  const selvane::TConfigRecord config = selvane::GetConfig();
  bench.Generator().SetLevelLaw(config.Intercept, config.MaxSine);
  bench.PlugGenerator();
  bench.PlugMeter();
  qt.UseBus(bench.Bus(),
            [&bench](std::function<void()> onChange) { bench.Bus().SetChangeCallback(std::move(onChange)); });
  selvane::sim::TBenchPanel panel(bench);
  panel.ShowAtScreenEdge();
  qt.RunWindows();
  // The window's watcher is gone; later unplugs must not reach it.
  bench.Bus().SetChangeCallback({});
  return 0;
}
