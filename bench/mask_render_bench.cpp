// SPDX-License-Identifier: GPL-3.0-or-later
// What a limit mask adds to a frame: a sweep step (a point stored, the
// current point moved) without a mask, with one of 6 rows, and with one of
// 100000 rows rippling across the band; the verdict shown and the points
// beyond it (about half of them) marked.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cmath>
#include <memory>
#include <string>

#include "graph/shown_mask.h"
#include "graph/trace_points.h"
#include "qtgui/fra_render.h"
#include "values/scales.h"

namespace {

using namespace selvane;

constexpr int kPoints = 2001;

struct Scene {
  Scene(int w, int h, int rows) : bitmap(screen) {
    bitmap.SetFont(GraphLabelFont());
    TChannel& live = screen.Channels[0];
    live.Data = NewChBuffer(kPoints, 0);
    for (int k = 0; k < kPoints; ++k) live.Data->Set(k, RoundInt(-20 * std::sin(k * 0.01) * 100000));
    SetSpan(live, {screen.Markers[1].Pos, screen.Markers[2].Pos, kPoints, 0, true}, kPoints);
    live.Visible = true;
    live.OutputLevel = 0;
    if (rows > 0) {
      std::string text = "Frequency (Hz),Upper (dB),Lower (dB)\n";
      for (int r = 0; r < rows; ++r) {
        const double f = 10 * std::pow(1500000.0, r / (rows - 1.0));
        text += std::to_string(f) + "," + std::to_string(10 + 2 * std::sin(r * 0.1)) + "," +
                std::to_string(-10 - 2 * std::sin(r * 0.1)) + "\n";
      }
      screen.Mask.mask = std::make_shared<TLimitMask>(ParseLimitMask(text));
      UpdateMaskVerdict(screen, TuningWordFreq(1));
    }
    screen.SetSweeping(true);
    bitmap.ResizeScreen(w, h);
  }
  TFRAScreen screen;
  TFRABitmap bitmap;
};

void BM_SweepStep(benchmark::State& state, int w, int h, int rows) {
  Scene scene(w, h, rows);
  TFRAScreen& s = scene.screen;
  int k = 0;
  for (auto _ : state) {
    const int point = k++ % kPoints;
    s.Channels[0].Data->Set(point, RoundInt((k % 2 ? 15 : -15) * 100000.0));
    s.SetPointIndex(point + 1);
    benchmark::DoNotOptimize(scene.bitmap.RenderScreen().constBits());
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  for (auto [w, h, name] : {std::tuple{800, 540, "800x540"}, std::tuple{1920, 1080, "1920x1080"}})
    for (int rows : {0, 6, static_cast<int>(kMaxLimitMaskRows)})
      benchmark::RegisterBenchmark(("BM_SweepStep_MaskRows" + std::to_string(rows) + "/" + name).c_str(), BM_SweepStep,
                                   w, h, rows)
          ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
