// SPDX-License-Identifier: GPL-3.0-or-later
// The limit mask and the level reference in the picture: the mask's lines
// where its limits hold (in the reference shown), the live trace's points
// beyond it in red, the verdict's colour, the reference named over the plot;
// and the Level menu of the window, which the next start takes up.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/config_file.h"
#include "config/level_reference_setting.h"
#include "graph/shown_mask.h"
#include "graph/trace_points.h"
#include "qtgui/main_window.h"
#include "qtgui/render_fixture.h"
#include "support/form_fixture.h"

namespace selvane {
namespace {

constexpr QRgb kAmberRgb = qRgb(255, 0xC0, 0);
constexpr QRgb kRedRgb = qRgb(255, 0x30, 0x30);

class MaskDrawingTest : public RenderTest {
 protected:
  // A live trace of 201 points over the full view at `db` dB re 1 V,
  // measured at an output of `outDbv`.
  void Live(double db, double outDbv) {
    TChannel& live = screen.Channels[0];
    live.Data = NewChBuffer(201, RoundInt(db * 100000));
    SetSpan(live, {screen.Markers[1].Pos, screen.Markers[2].Pos, 201, 0, true}, 201);
    live.Visible = true;
    live.OutputLevel = RoundInt(outDbv * 100000);
  }
  void Mask(const std::string& text) {
    screen.Mask.mask = std::make_shared<TLimitMask>(ParseLimitMask(text));
    ASSERT_EQ(screen.Mask.mask->error, "");
  }
  int Row(double db) {
    screen.ComputeLayout();
    return screen.LevelToY(db * 100000);
  }
};

TEST_F(MaskDrawingTest, TheLinesRunWhereTheirLimitsHoldInTheReferenceShown) {
  Live(-60, -6);
  // The upper limit over 100 Hz .. 100 kHz, the lower over 1 k .. 10 kHz.
  ASSERT_NO_FATAL_FAILURE(Mask("f,Upper,Lower\n100,-10,\n1000,-10,-40\n10000,-10,-40\n100000,-10,\n"));
  const QImage& img = Render();
  const int x3k = ViewColumn(3000), x30k = ViewColumn(30000), x30 = ViewColumn(30);
  EXPECT_EQ(img.pixel(x3k, Row(-10)), kAmberRgb);
  EXPECT_EQ(img.pixel(x3k, Row(-40)), kAmberRgb);
  EXPECT_EQ(img.pixel(x30k, Row(-10)), kAmberRgb);
  EXPECT_TRUE(RowsOf(img, kAmberRgb, x30k, screen.PlotTop, screen.PlotBottom).size() == 1u)
      << "the lower limit ends at 10 kHz";
  EXPECT_TRUE(RowsOf(img, kAmberRgb, x30, screen.PlotTop, screen.PlotBottom).empty()) << "no limit below 100 Hz";
  EXPECT_EQ(CountOutsidePlot(img, kAmberRgb), 0);

  // Named re output, shown re 1 V: the limits lie at the trace's output
  // level below their numbers (-6 dBV).
  ASSERT_NO_FATAL_FAILURE(Mask("f,Upper (dB re output),Lower (dB re output)\n1000,-10,-40\n10000,-10,-40\n"));
  const QImage& shifted = Render();
  EXPECT_EQ(shifted.pixel(x3k, Row(-16)), kAmberRgb);
  EXPECT_EQ(shifted.pixel(x3k, Row(-46)), kAmberRgb);
  EXPECT_NE(shifted.pixel(x3k, Row(-10)), kAmberRgb);
  // Shown re output too: where their numbers say, and the trace moves instead.
  screen.Reference = TLevelReference::ReOutput;
  const QImage& same = Render();
  EXPECT_EQ(same.pixel(x3k, Row(-10)), kAmberRgb);
  EXPECT_EQ(same.pixel(x30k, Row(-54)), kAquaRgb);
  // Cleared, nothing is left of it; another mask is drawn as its own.
  screen.Mask = {};
  EXPECT_EQ(CountInPlot(Render(), kAmberRgb), 0);
  ASSERT_NO_FATAL_FAILURE(Mask("f,Upper,Lower\n1000,-20,\n10000,-20,\n"));
  const QImage& other = Render();
  EXPECT_EQ(other.pixel(x3k, Row(-20)), kAmberRgb);
  EXPECT_NE(other.pixel(x3k, Row(-10)), kAmberRgb);
}

// A limit left empty on middle rows is no line there, and the trace's points
// in the gap are not marked.
TEST_F(MaskDrawingTest, NoLineAndNoMarkWhereALimitIsLeftEmpty) {
  // At -35 dB in the runs, and far below a bridged lower limit in the gap.
  Live(-35, 0);
  ASSERT_NO_FATAL_FAILURE(Mask("f,Upper,Lower\n10,5,-40\n100,5,-40\n1000,5,\n100000,5,\n150000,,-40\n1e6,5,-40\n"));
  const TTraceSpan span = SpanOf(screen.Channels[0]);
  for (int j = 0; j < 201; ++j)
    if (PointFreq(span, j) > 1000 && PointFreq(span, j) < 100000) screen.Channels[0].Data->Set(j, -6000000);
  UpdateMaskVerdict(screen, TuningWordFreq(1));
  EXPECT_TRUE(screen.Mask.pass) << screen.Mask.verdict;
  const QImage& img = Render();
  const int x10k = ViewColumn(10000), x30 = ViewColumn(30), x300k = ViewColumn(300000);
  EXPECT_EQ(img.pixel(x30, Row(-40)), kAmberRgb);
  EXPECT_EQ(img.pixel(x300k, Row(-40)), kAmberRgb);
  EXPECT_EQ(img.pixel(x10k, Row(5)), kAmberRgb);
  for (int y : RowsOf(img, kAmberRgb, x10k, screen.PlotTop, screen.PlotBottom))
    EXPECT_LE(std::abs(y - Row(5)), 1) << "no lower limit between 100 Hz and 150 kHz, at row " << y;
  EXPECT_EQ(CountInPlot(img, kRedRgb), 0);
}

TEST_F(MaskDrawingTest, PointsBeyondTheMaskAreRedAndTheVerdictTakesItsColour) {
  Live(-20, 0);
  // Two points of the live trace above the upper limit.
  for (int j : {100, 101}) screen.Channels[0].Data->Set(j, -500000);
  ASSERT_NO_FATAL_FAILURE(Mask("f,Upper,Lower\n10,-10,-30\n15000000,-10,-30\n"));
  UpdateMaskVerdict(screen, TuningWordFreq(1));
  ASSERT_TRUE(screen.Mask.fail) << screen.Mask.verdict;
  const QImage& img = Render();
  const TTraceSpan span = SpanOf(screen.Channels[0]);
  const int x = ViewColumn(PointFreq(span, 100));
  EXPECT_EQ(img.pixel(x, Row(-5)), kRedRgb);
  EXPECT_EQ(img.pixel(ViewColumn(PointFreq(span, 50)), Row(-20)), kAquaRgb) << "points inside keep the trace's colour";
  // The verdict's text (smoothed, so by hue): red in the readout row, lime
  // once the trace passes.
  auto countIn = [&](const QImage& i, bool red) {
    int n = 0;
    for (int y = screen.PlotTop + 2; y < screen.PlotTop + 15; ++y)
      for (int xx = screen.PlotLeft; xx <= screen.PlotRight; ++xx) {
        const QColor c(i.pixel(xx, y));
        n += red ? c.red() > 160 && c.green() < 110 && c.blue() < 110
                 : c.green() > 160 && c.red() < 110 && c.blue() < 110;
      }
    return n;
  };
  EXPECT_GT(countIn(img, true), 30);
  EXPECT_EQ(countIn(img, false), 0);
  for (int j : {100, 101}) screen.Channels[0].Data->Set(j, -2000000);
  UpdateMaskVerdict(screen, TuningWordFreq(1));
  ASSERT_TRUE(screen.Mask.pass) << screen.Mask.verdict;
  const QImage& passed = Render();
  EXPECT_GT(countIn(passed, false), 30);
  EXPECT_EQ(countIn(passed, true), 0);
  EXPECT_EQ(CountInPlot(passed, kRedRgb), 0);
}

TEST_F(MaskDrawingTest, TheReferenceIsNamedOverThePlot) {
  auto corner = [&](const QImage& img) {
    std::vector<QRgb> px;
    for (int y = 4; y < screen.PlotTop - 2; ++y)
      for (int x = screen.PlotRight - 80; x <= screen.PlotRight + 2; ++x) px.push_back(img.pixel(x, y));
    return px;
  };
  const std::vector<QRgb> volt = corner(Render());
  EXPECT_GT(std::count_if(volt.begin(), volt.end(), [](QRgb p) { return qRed(p) > 100 && qGreen(p) > 100; }), 20)
      << "a grey label over the plot's right end";
  screen.Reference = TLevelReference::ReOutput;
  EXPECT_NE(corner(Render()), volt);
  screen.Reference = TLevelReference::ReOneVolt;
  EXPECT_EQ(corner(Render()), volt);
}

// Each trace moves by its own output level: a reference taken at -6 dBV
// lies 6 dB higher re output, the live trace at 0 dBV stays.
TEST_F(MaskDrawingTest, ReOutputMovesEachTraceByItsOwnLevel) {
  Live(-20, 0);
  TReferenceTrace r;
  r.Name = "at -6 dBV";
  r.Color = 0x00FF00;
  r.Data = NewChBuffer(201, -2000000);
  r.Span = SpanOf(screen.Channels[0]);
  r.OutputLevel = -600000;
  screen.References.Add(r);
  const QImage& volt = Render();
  const int x = ViewColumn(3000);
  EXPECT_EQ(volt.pixel(x, Row(-20)), kAquaRgb);  // the live trace over the reference
  screen.Reference = TLevelReference::ReOutput;
  const QImage& out = Render();
  EXPECT_EQ(out.pixel(x, Row(-14)), qRgb(0, 255, 0));
  EXPECT_EQ(out.pixel(x, Row(-20)), kAquaRgb);
}

// The Level menu: one of its two items checked, the choice written to the
// settings file, and a new window starts with what the file holds.
TEST(LevelMenuTest, TheChoiceIsCheckedKeptAndTakenAtTheNextStart) {
  const std::string path = std::string(::testing::TempDir()) + "/selvane_levelmenu_" + std::to_string(getpid()) +
                           ".cfg";
  std::ofstream(path, std::ios::binary) << "clock=50000000\n";
  test::TRecordingDialogs dialogs, quiet;
  ReadConfig(path, quiet);
  test::TManualTimer timer;
  auto window = std::make_unique<TMainWindow>(dialogs, &timer);
  window->show();
  QApplication::processEvents();
  QAction* volt = window->Action(window->Form().LevelReOneVolt1);
  QAction* output = window->Action(window->Form().LevelReOutput1);
  ASSERT_TRUE(volt && output);
  EXPECT_TRUE(volt->isChecked());
  EXPECT_FALSE(output->isChecked());
  output->trigger();
  EXPECT_TRUE(output->isChecked());
  EXPECT_FALSE(volt->isChecked());
  EXPECT_EQ(window->Form().FRAScreen->Reference, TLevelReference::ReOutput);
  std::stringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  EXPECT_EQ(text.str(), "clock=50000000\nlevelreference=1\n");
  EXPECT_TRUE(dialogs.shown.empty());
  window.reset();

  ReadConfig(path, quiet);
  window = std::make_unique<TMainWindow>(dialogs, &timer);
  EXPECT_EQ(window->Form().FRAScreen->Reference, TLevelReference::ReOutput);
  EXPECT_TRUE(window->Action(window->Form().LevelReOutput1)->isChecked());
  window.reset();
  std::remove(path.c_str());
  ReadConfigText("", quiet);
}

}  // namespace
}  // namespace selvane
