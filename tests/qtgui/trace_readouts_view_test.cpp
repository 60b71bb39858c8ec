// SPDX-License-Identifier: GPL-3.0-or-later
// The trace table menu items, the Peak button and the cursors' second
// readout row in the real widgets and picture, offscreen.
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include "graph/cursor_readouts.h"
#include "qtgui/fra_render.h"
#include "qtgui/main_window.h"
#include "support/form_fixture.h"

namespace selvane {
namespace {

class TraceViewTest : public ::testing::Test {
 protected:
  TraceViewTest() {
    test::TRecordingDialogs quiet;
    ReadConfigText("", quiet);
    window = std::make_unique<TMainWindow>(dialogs, &timer);
    window->show();
    QApplication::processEvents();
  }
  TMainForm& Form() { return window->Form(); }

  test::TRecordingDialogs dialogs;
  test::TManualTimer timer;
  std::unique_ptr<TMainWindow> window;
};

TEST_F(TraceViewTest, FileMenuAndPeakButtonFollowTheModel) {
  QMenu* file = window->menuBar()->actions().first()->menu();
  QStringList captions;
  for (QAction* a : file->actions()) captions << a->text();
  EXPECT_EQ(captions, (QStringList{"&Save screen", "E&xport trace...", "&Load overlay...", "Load limit &mask...",
                                   "Clea&r limit mask", "Sa&ve session...", "&Open session...", "&Exit"}));
  QAction* exportTrace = window->Action(Form().Exporttrace1);
  QPushButton* peak = window->Widget(Form().PeakBtn);
  ASSERT_TRUE(exportTrace && peak);
  EXPECT_FALSE(exportTrace->isEnabled());
  EXPECT_FALSE(peak->isEnabled());
  EXPECT_TRUE(window->Action(Form().Loadoverlay1)->isEnabled());

  window->Widget(Form().SingleSweepBtn)->click();
  window->Widget(Form().RunBtn)->click();
  QPushButton* run = window->Widget(Form().RunBtn);
  for (int i = 0; i < 400 && run->isChecked(); ++i) {
    timer.Fire();
    QApplication::processEvents();
  }
  ASSERT_FALSE(run->isChecked());
  EXPECT_TRUE(exportTrace->isEnabled());
  ASSERT_TRUE(peak->isEnabled());
  peak->click();
  EXPECT_TRUE(window->Widget(Form().FreqCurBtn)->isChecked());
  EXPECT_TRUE(window->Widget(Form().LvlCurBtn)->isChecked());
  EXPECT_TRUE(Form().FRAScreen->PeakMark.Set);

  // At the smallest size the button still lies inside the right panel.
  window->resize(640, 415);
  QApplication::processEvents();
  QWidget* panel = peak->parentWidget();
  EXPECT_TRUE(panel->rect().contains(peak->geometry())) << panel->height();
}

// Pixels in the rectangle that text in lime (cursor 0's colour) leaves,
// smoothed edges included: strong green, little red.
int GreenPixels(const QImage& img, QRect r) {
  int n = 0;
  r = r.intersected(img.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb p = img.pixel(x, y);
      n += qGreen(p) > 128 && qRed(p) < 64;
    }
  return n;
}

TEST(TraceReadoutRow, LevelUnderTheFrequencyOnlyWhereTheTraceHasOne) {
  TFRAScreen s;
  TFRABitmap b(s);
  b.SetFont(GraphLabelFont());
  TChBuffer trace = NewChBuffer(201, -1000000);
  s.Channels[0].Data = trace;
  s.Channels[0].Visible = true;
  SetSpan(s.Channels[0], {s.Markers[1].Pos.load(), s.Markers[2].Pos.load(), 201, 0}, 201);
  s.ShowCursors(true, false);
  s.Cursors[0].Pos = 0.02;  // its line far left of the readouts
  s.Cursors[1].Pos = 0.98;
  const QImage& img = b.ResizeScreen(709, 369);
  const int freqW = QFontMetrics(GraphLabelFont()).horizontalAdvance("8.88888 Hz");
  const QRect slot0(s.PlotLeft + 28 + (freqW + 7) * 3, s.PlotTop + 2, freqW, 12);
  EXPECT_GT(GreenPixels(img, slot0), 10);
  trace->Fill(kEmptyPoint);
  EXPECT_EQ(GreenPixels(b.RenderScreen(), slot0), 0);
}

// The row lies inside the plot, where a fitted trace's maximum is: the trace
// passes over the texts rather than under them.
TEST(TraceReadoutRow, TheTraceStaysVisibleOverTheTexts) {
  TFRAScreen s;
  TFRABitmap b(s);
  b.SetFont(GraphLabelFont());
  s.ShowCursors(true, false);
  s.Cursors[0].Pos = 0.02;
  s.Cursors[1].Pos = 0.98;
  b.ResizeScreen(709, 369);
  const int y = s.PlotTop + 8;  // the middle of the row
  const double level = s.LevelTop -
                       (static_cast<double>(s.LevelTop) - s.LevelBottom) * (y - s.PlotTop) / (s.PlotBottom - s.PlotTop);
  TChBuffer trace = NewChBuffer(201, static_cast<int32_t>(level));
  s.Channels[0].Data = trace;
  s.Channels[0].Visible = true;
  s.Channels[0].StartFreq = s.Markers[1].Freq.load();
  s.Channels[0].StopFreq = s.Markers[2].Freq.load();
  const QImage& img = b.RenderScreen();
  const int freqW = QFontMetrics(GraphLabelFont()).horizontalAdvance("8.88888 Hz");
  const int x0 = s.PlotLeft + 28 + (freqW + 7) * 3;
  ASSERT_GT(GreenPixels(img, QRect(x0, s.PlotTop + 2, freqW, 12)), 10) << "the level text is there";
  int traceRow = -1;
  for (int yy = y - 2; yy <= y + 2 && traceRow < 0; ++yy)
    if (img.pixel(x0 + freqW / 2, yy) == qRgb(0, 255, 255)) traceRow = yy;
  ASSERT_GE(traceRow, 0) << "the trace crosses the level text";
  int aqua = 0;
  for (int x = x0; x < x0 + freqW; ++x) aqua += img.pixel(x, traceRow) == qRgb(0, 255, 255);
  EXPECT_EQ(aqua, freqW);
}

// Peak's note, when its figures cannot be trusted, in yellow on the row
// below its line.
// A screen with a trace of 201 empty points over the default view (no
// levels on the readout rows, so the Peak lines stay on theirs) and both
// kinds of cursors, the vertical ones at c0 and c1, drawn at 709 x 369.
void EmptyTraceWithCursors(TFRAScreen& s, TFRABitmap& b, double c0, double c1) {
  b.SetFont(GraphLabelFont());
  s.Channels[0].Data = NewChBuffer(201, kEmptyPoint);
  s.Channels[0].Visible = true;
  s.Channels[0].StartFreq = s.Markers[1].Freq.load();
  s.Channels[0].StopFreq = s.Markers[2].Freq.load();
  s.ShowCursors(true, true);
  s.Cursors[0].Pos = c0;
  s.Cursors[1].Pos = c1;
  b.ResizeScreen(709, 369);
}

TEST(TraceReadoutRow, PeakNoteBelowThePeakLine) {
  TFRAScreen s;
  TFRABitmap b(s);
  EmptyTraceWithCursors(s, b, 0.02, 0.98);
  const int rowH = QFontMetrics(GraphLabelFont()).height();
  auto yellow = [&](const QImage& img, int row) {
    int n = 0;
    for (int y = s.PlotTop + 2 + row * rowH; y < s.PlotTop + 2 + (row + 1) * rowH; ++y)
      for (int x = s.PlotLeft + 7; x < s.PlotLeft + 300; ++x) {
        const QRgb p = img.pixel(x, y);
        n += qRed(p) > 128 && qGreen(p) > 128 && qBlue(p) < 64;
      }
    return n;
  };
  SetPeakMark(s, "f0 = 10.0 KHz  BW < 2.7 KHz  Q > 3.7", "Too few points across the -3 dB band");
  const QImage& img = b.RenderScreen();
  EXPECT_EQ(yellow(img, 0), 0);
  EXPECT_GT(yellow(img, 1), 20);
  // On a narrow plot a long note goes on over more rows, inside the plot.
  const std::string note =
      "Sharper than the meter's smoothing: 3.7 points in the -3 dB band, 12 needed. Narrow the "
      "range or sweep 33 s.";
  SetPeakMark(s, "f0 = 10.0 KHz", note);
  const QImage& narrow = b.ResizeScreen(420, 369);
  EXPECT_GT(yellow(narrow, 2), 20);
  int beyond = 0;
  for (int y = s.PlotTop; y < s.PlotTop + 5 * rowH; ++y)
    for (int x = s.PlotRight - 5; x < narrow.width(); ++x) {
      const QRgb p = narrow.pixel(x, y);
      beyond += qRed(p) > 128 && qGreen(p) > 128 && qBlue(p) < 64;
    }
  EXPECT_EQ(beyond, 0);
  SetPeakMark(s, "f0 = 10.00 KHz  BW = 2.00 KHz  Q = 5.0", "");
  EXPECT_EQ(yellow(b.RenderScreen(), 1), 0);
}

// The fitted figures on the Peak row, the crossings' one row below, and the
// fitted curve over the plot only while Fit curve is down and the mark stands.
TEST(TraceReadoutRow, FitRowAboveTheCrossingsAndItsCurveWhileShown) {
  TFRAScreen s;
  TFRABitmap b(s);
  EmptyTraceWithCursors(s, b, 0.3, 0.7);
  const int rowH = QFontMetrics(GraphLabelFont()).height();
  const QRgb lime = qRgb(0, 255, 0);
  auto count = [&](const QImage& img, QRgb c, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = s.PlotLeft + 7; x < s.PlotRight; ++x) n += img.pixel(x, y) == c;
    return n;
  };
  auto row = [&](const QImage& img, int r) {  // aqua text, smoothed at its edges
    int n = 0;
    for (int y = s.PlotTop + 2 + r * rowH; y < s.PlotTop + 2 + (r + 1) * rowH; ++y)
      for (int x = s.PlotLeft + 7; x < s.PlotLeft + 300; ++x) {
        const QRgb p = img.pixel(x, y);
        n += qRed(p) < 64 && qGreen(p) > 128 && qBlue(p) > 128;
      }
    return n;
  };
  SetPeakMark(s, "-3 dB crossings: f0 = 10.0 KHz  BW < 2.9 KHz  Q > 3.5", "");
  s.PeakMark.Fit =
      "Fit: f0 = 10.00 KHz \xC2\xB1"
      "0.02 %  BW = 2.00 KHz \xC2\xB1"
      "0.2 %  Q = 5.00 \xC2\xB1"
      "0.2 %";
  for (int i = 0; i < 300; ++i) {
    const double f = 100 * std::pow(1e4, i / 299.0), d = 5 * (f / 1e4 - 1e4 / f);
    s.PeakMark.FitCurve.push_back({f, -10 * std::log10(1 + d * d)});
  }
  const QImage withoutCurve = b.RenderScreen().copy();
  EXPECT_GT(row(withoutCurve, 0), 20);
  EXPECT_GT(row(withoutCurve, 1), 20);
  EXPECT_EQ(count(withoutCurve, lime, s.PlotTop, s.PlotBottom), 0);
  s.ShowFitCurve = true;
  const QImage shown = b.RenderScreen().copy();
  EXPECT_GT(count(shown, lime, s.PlotTop, s.PlotBottom), 100);
  // A cursor moved: the mark no longer stands, and neither does its curve.
  s.Cursors[0].Pos = 0.31;
  EXPECT_EQ(count(b.RenderScreen(), lime, s.PlotTop, s.PlotBottom), 0);
}

}  // namespace
}  // namespace selvane
