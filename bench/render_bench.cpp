// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of one graph frame: RenderScreen with a live trace of 2001 points, an
// overlay and four cursors, at three sizes; a sweep step, an idle refresh and
// a new view beside it; the same frame zoomed in (a level
// range of 3 units that every segment crosses, a view of 0.001 decade),
// which must cost no more; beside it the same trace and grid drawn by Qt
// Charts, and the ratio of the two at 1920 x 1080. At device pixel ratio 2
// the same 1920 x 1080 window is 3840 x 2160 device pixels: its whole frame
// and sweep step beside the clear of that image.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "qtgui/fra_render.h"
#include "values/scales.h"

#ifdef SELVANE_HAVE_QT_CHARTS
#include <QGraphicsScene>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QLogValueAxis>
#include <QtCharts/QValueAxis>
#endif

namespace {

using namespace selvane;

constexpr int kPoints = 2001;

double Response(int k) {
  const double f = std::pow(10.0, 1 + static_cast<double>(AxisDecades) * k / (kPoints - 1));
  const double b = f / 10000;
  return 20 * std::log10(b / std::sqrt(1 - 1.999 * b * b + b * b * b * b)) - 20;
}

enum class View { Default, FlatFit, Narrow };

struct Scene {
  Scene(int w, int h, View view = View::Default, double ratio = 1) : bitmap(screen) {
    bitmap.SetFont(GraphLabelFont());
    bitmap.SetPixelRatio(ratio);
    for (int ch = 0; ch < 2; ++ch) {
      TChannel& c = screen.Channels[ch];
      c.Data = NewChBuffer(kPoints, 0);
      for (int k = 0; k < kPoints; ++k) c.Data->Set(k, RoundInt((Response(k) - 10 * ch) * 100000));
      c.StartFreq = screen.Markers[1].Freq.load();
      c.StopFreq = screen.Markers[2].Freq.load();
      c.Visible = true;
    }
    if (view == View::FlatFit) {
      // Zoom fit on a trace flat to 3 units, then a sweep swinging by 2 dB.
      screen.LevelTop = -99997;
      screen.LevelBottom = -100000;
      for (int k = 0; k < kPoints; ++k) screen.Channels[0].Data->Set(k, k % 2 ? 0 : -200000);
    }
    if (view == View::Narrow) {
      screen.SetMarkerFreq(2, 1000 * std::pow(10.0, 0.001));
      screen.SetMarkerFreq(1, 1000);
    }
    screen.SetSweeping(true);
    screen.SetPointIndex(1500);
    screen.ShowCursors(true, true);
    bitmap.ResizeScreen(w, h);
  }
  TFRAScreen screen;
  TFRABitmap bitmap;
};

// Changes both traces from end to end and moves a cursor: the whole plot
// and the readouts are drawn again over the kept frame, band and grid.
void ChangeEverythingMoving(TFRAScreen& s, int k) {
  s.Channels[0].Color = k % 2 ? 0xFFFF00 : 0xFFFF01;
  s.Channels[1].Color = k % 2 ? 0xFF00FF : 0xFF00FE;
  s.Cursors[0].Pos = k % 2 ? 0.2 : 0.25;
}

// A whole frame: everything but the frame, band and grid drawn again.
void BM_RenderScreen(benchmark::State& state, int w, int h, View view, double ratio) {
  Scene scene(w, h, view, ratio);
  int k = 0;
  for (auto _ : state) {
    ChangeEverythingMoving(scene.screen, k++);
    benchmark::DoNotOptimize(scene.bitmap.RenderScreen().constBits());
  }
}

// What a refresh costs while a sweep runs: a point stored, the current
// point and the generator marker moved on.
void BM_RenderSweepStep(benchmark::State& state, int w, int h, double ratio) {
  Scene scene(w, h, View::Default, ratio);
  TFRAScreen& s = scene.screen;
  int k = 0;
  for (auto _ : state) {
    const int point = 1000 + k++ % 1000;
    s.Channels[0].Data->Set(point, RoundInt((Response(point) + (k % 2)) * 100000));
    s.SetPointIndex(point + 1);
    s.SetMarkerPos(0, static_cast<double>(point) / kPoints);
    benchmark::DoNotOptimize(scene.bitmap.RenderScreen().constBits());
  }
}

// A refresh with nothing changed: the frame is recorded and compared only.
void BM_RenderIdle(benchmark::State& state, int w, int h) {
  Scene scene(w, h);
  for (auto _ : state) benchmark::DoNotOptimize(scene.bitmap.RenderScreen().constBits());
}

// A new view every frame: frame, band and grid drawn again too.
void BM_RenderNewView(benchmark::State& state, int w, int h) {
  Scene scene(w, h);
  int k = 0;
  for (auto _ : state) {
    scene.screen.SetMarkerPos(1, (k++ % 2) ? 0.001 : 0.002);
    benchmark::DoNotOptimize(scene.bitmap.RenderScreen().constBits());
  }
}

// The memory-bandwidth floor: one fill of the picture, nothing else.
void BM_ClearOnly(benchmark::State& state, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(qRgb(0, 0, 128));
    benchmark::DoNotOptimize(image.constBits());
  }
}

#ifdef SELVANE_HAVE_QT_CHARTS
struct ChartScene {
  ChartScene(int w, int h) : image(w, h, QImage::Format_RGB32) {
    auto* chart = new QChart;
    for (int ch = 0; ch < 2; ++ch) {
      auto* series = new QLineSeries;
      QList<QPointF> points;
      for (int k = 0; k < kPoints; ++k)
        points.append(QPointF(std::pow(10.0, 1 + static_cast<double>(AxisDecades) * k / (kPoints - 1)),
                              Response(k) - 10 * ch));
      series->replace(points);
      chart->addSeries(series);
    }
    auto* x = new QLogValueAxis;
    x->setRange(10, 15000000);
    x->setMinorTickCount(8);
    auto* y = new QValueAxis;
    y->setRange(-90, 30);
    y->setTickCount(13);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries* s : chart->series()) {
      s->attachAxis(x);
      s->attachAxis(y);
    }
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    scene.addItem(chart);
    chart->resize(w, h);
    scene.setSceneRect(0, 0, w, h);
  }
  void Render() {
    QPainter p(&image);
    scene.render(&p);
  }
  QGraphicsScene scene;
  QImage image;
};

void BM_QtChart(benchmark::State& state, int w, int h) {
  ChartScene chart(w, h);
  for (auto _ : state) {
    chart.Render();
    benchmark::DoNotOptimize(chart.image.constBits());
  }
}
#endif

template <class F>
double MillisPerCall(F&& f, int n) {
  f();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / n;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const struct {
    const char* name;
    int w, h;
  } sizes[] = {{"800x540", 800, 540}, {"1920x1080", 1920, 1080}, {"3840x2160", 3840, 2160}};
  for (const auto& s : sizes) {
    benchmark::RegisterBenchmark((std::string("BM_RenderScreen/") + s.name).c_str(), BM_RenderScreen, s.w, s.h,
                                 View::Default, 1.0)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("BM_RenderScreen_FlatFit/") + s.name).c_str(), BM_RenderScreen, s.w, s.h,
                                 View::FlatFit, 1.0)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("BM_RenderScreen_Narrow/") + s.name).c_str(), BM_RenderScreen, s.w, s.h,
                                 View::Narrow, 1.0)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("BM_RenderSweepStep/") + s.name).c_str(), BM_RenderSweepStep, s.w, s.h,
                                 1.0)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("BM_RenderIdle/") + s.name).c_str(), BM_RenderIdle, s.w, s.h)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("BM_RenderNewView/") + s.name).c_str(), BM_RenderNewView, s.w, s.h)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("BM_ClearOnly/") + s.name).c_str(), BM_ClearOnly, s.w, s.h)
        ->Unit(benchmark::kMicrosecond);
#ifdef SELVANE_HAVE_QT_CHARTS
    benchmark::RegisterBenchmark((std::string("BM_QtChart/") + s.name).c_str(), BM_QtChart, s.w, s.h)
        ->Unit(benchmark::kMicrosecond);
#endif
  }
  // A 1920 x 1080 window at ratio 2 (and 1.5): compare with BM_ClearOnly/3840x2160.
  for (double ratio : {1.5, 2.0}) {
    const std::string suffix = "/1920x1080@" + std::string(ratio == 2 ? "2" : "1.5");
    benchmark::RegisterBenchmark(("BM_RenderScreen" + suffix).c_str(), BM_RenderScreen, 1920, 1080, View::Default,
                                 ratio)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_RenderSweepStep" + suffix).c_str(), BM_RenderSweepStep, 1920, 1080, ratio)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

#ifdef SELVANE_HAVE_QT_CHARTS
  Scene ours(1920, 1080);
  ChartScene chart(1920, 1080);
  int k = 0;
  const double a = MillisPerCall(
      [&] {
        ChangeEverythingMoving(ours.screen, k++);
        ours.bitmap.RenderScreen();
      },
      200);
  const double b = MillisPerCall([&] { chart.Render(); }, 50);
  std::printf("1920x1080: RenderScreen %.3f ms, Qt Charts %.3f ms, Qt Charts / RenderScreen = %.1f\n", a, b, b / a);
#endif
  return 0;
}
