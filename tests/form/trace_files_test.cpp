// SPDX-License-Identifier: GPL-3.0-or-later
// "E&xport trace...", "&Load overlay..." and "Peak" on the main form, over a
// Demo sweep in virtual time.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <csignal>
#include <regex>
#include <sys/resource.h>
#include <unistd.h>

#include "graph/cursor_readouts.h"
#include "graph/peak_finder.h"
#include "graph/trace_csv.h"
#include "graph/trace_points.h"
#include "support/file_size_limit.h"
#include "support/form_fixture.h"
#include "values/scales.h"
#include "values/value_texts.h"

namespace selvane {
namespace {

class TraceFilesTest : public ::testing::Test {
 protected:
  // One file per test and process: ctest runs the cases side by side.
  void SetUp() override {
    path = std::string(::testing::TempDir()) + "/selvane_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(getpid()) + ".csv";
  }
  void TearDown() override { std::remove(path.c_str()); }

  // One Single sweep to its end (up to 100 s); Run is up again afterwards.
  void SingleSweep() {
    if (!f.form.SingleSweepBtn.IsDown()) f.Press(f.form.SingleSweepBtn);
    f.Press(f.form.RunBtn);
    for (int i = 0; i < 2100 && f.form.RunBtn.IsDown(); ++i) f.Tick();
    ASSERT_FALSE(f.form.RunBtn.IsDown());
  }
  void Write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
  std::string Read() const {
    std::stringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
  }
  void Export() {
    f.dialogs.csvSaveAs = path;
    f.form.Exporttrace1Click();
  }
  void Load() {
    f.dialogs.csvOpen = path;
    f.form.Loadoverlay1Click();
  }
  static std::vector<int32_t> Levels(const TChBuffer& b) {
    std::vector<int32_t> v;
    for (size_t i = 0; i < LengthOf(b); ++i) v.push_back(b->Get(i));
    return v;
  }
  std::vector<std::string> Boxes() const { return f.dialogs.Texts(); }
  // The table after the "#" lines at the top of an export.
  static std::string Table(const std::string& text) {
    size_t at = 0;
    while (text.compare(at, 1, "#") == 0) at = text.find("\r\n", at) + 2;
    return text.substr(at);
  }

  test::TFormFixture f;
  std::string path;
};

TEST_F(TraceFilesTest, ExportIsOfferedWhileRunIsUpAndThereIsSomethingToWrite) {
  EXPECT_FALSE(f.form.Exporttrace1.Enabled);
  EXPECT_TRUE(f.form.Loadoverlay1.Enabled);
  Write("100,-1\n1000,-2\n");
  Load();
  EXPECT_TRUE(f.form.Exporttrace1.Enabled);  // an overlay alone will do
  f.Press(f.form.RunBtn);
  EXPECT_FALSE(f.form.Exporttrace1.Enabled);
  f.Press(f.form.RunBtn);
  EXPECT_TRUE(f.form.Exporttrace1.Enabled);
}

TEST_F(TraceFilesTest, ExportWritesEveryPointAndLoadsBackPointForPoint) {
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  ASSERT_TRUE(f.form.Exporttrace1.Enabled);
  Export();
  ASSERT_EQ(f.dialogs.shown.size(), 1u);  // the save dialog, no error
  const std::string text = Table(Read());
  ASSERT_EQ(text.substr(0, text.find("\r\n")), kTraceCsvHeader);
  const TTraceCsvRead table = ParseTraceCsv(text);
  ASSERT_EQ(table.error, "");
  const std::vector<int32_t> trace = Levels(f.engine.TraceBuf);
  const TChannel& live = f.screen.Channels[0];
  ASSERT_EQ(table.points.size(), trace.size());
  for (size_t j = 0; j < trace.size(); ++j) {
    EXPECT_EQ(table.points[j].freq, PointFreq(SpanOf(live), j)) << j;
    EXPECT_EQ(RoundInt(table.points[j].db * 100000), trace[j]) << j;
  }
  EXPECT_NE(text.find(",\r\n"), std::string::npos);  // no overlay: empty last fields

  Load();
  const TChannel& ovr = f.screen.Channels[1];
  EXPECT_EQ(Levels(ovr.Data), trace);
  EXPECT_EQ(ovr.StartFreq, live.StartFreq.load());
  EXPECT_EQ(ovr.StopFreq, live.StopFreq.load());
  EXPECT_TRUE(SameSweep(SpanOf(ovr), SpanOf(live)));
  EXPECT_TRUE(ovr.Visible);
  EXPECT_TRUE(f.form.OvrOnBtn.IsDown() && f.form.OvrOnBtn.Enabled);
  EXPECT_EQ(f.form.OvrOnBtn.FontColor, clFuchsia);
  EXPECT_EQ(f.engine.OverlayBuf, ovr.Data);
}

// The file says how it was measured, in "#" lines the reader passes over.
TEST_F(TraceFilesTest, AnExportStartsWithHowTheTraceWasMeasured) {
  f.form.SwGaugeBar.Position = 2;
  f.form.SwGaugeBarChange();
  f.Press(f.form.ProbeBtn);
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  Export();
  const std::string text = Read();
  std::vector<std::string> names;
  for (size_t at = 0; text.compare(at, 2, "# ") == 0; at = text.find("\r\n", at) + 2)
    names.push_back(text.substr(at + 2, text.find(':', at) - at - 2));
  const std::vector<std::string> expected = {"Date",         "Program",     "Start",          "Stop",
                                             "Sweep time",   "Points",      "Output level",   "Probe",
                                             "Compensation", "Calibration", "Level reference"};
  EXPECT_EQ(names, expected);
  for (const char* line :
       {"# Program: Selvane " SELVANE_VERSION "\r\n", "# Start: 10.058283805847168 Hz\r\n", "# Sweep time: 2 s\r\n",
        "# Points: 41\r\n", "# Output level: 1.000 Vrms\r\n", "# Probe: 10:1\r\n", "# Compensation: off\r\n",
        "# Calibration: Demo\r\n", "# Level reference: dB re 1 V\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text.substr(0, 400);
  const TTraceCsvRead table = ParseTraceCsv(text);
  EXPECT_EQ(table.error, "");
  EXPECT_EQ(table.points.size(), 41u);
}

// The calibration line says the conversion the trace was measured with, for
// its own probe setting, not the one the controls have turned to since.
TEST_F(TraceFilesTest, AnExportSaysTheConversionTheTraceWasMeasuredWith) {
  struct TCase {
    const char* name;
    bool pressProbe, turnOff;
  };
  const TCase cases[] = {
      {"the probe pressed since, its table incomplete", true, false},
      {"the conversion turned off since", false, true},
      {"both", true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    f.engine.Cal.SetKnownEntries(false, kAllCalEntries);
    f.engine.Cal.SetKnownEntries(true, kAllCalEntries & ~1u);
    f.form.Compensationoff1.Enabled = true;
    f.form.Compensationoff1.Checked = false;
    if (f.form.ProbeBtn.IsDown()) f.Press(f.form.ProbeBtn);
    ASSERT_NO_FATAL_FAILURE(SingleSweep());
    f.screen.Channels[0].ThroughMeter = true;  // as from the instruments
    if (c.pressProbe) f.Press(f.form.ProbeBtn);
    if (c.turnOff) f.form.Compensationoff1Click();
    Export();
    const std::string text = Read();
    for (const char* line : {"# Probe: off\r\n", "# Calibration: from the meter\r\n"})
      EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text.substr(0, 400);
  }
}

TEST_F(TraceFilesTest, WithAnOverlayBothColumnsAndTheLiveOneLoads) {
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  f.Press(f.form.OvrSetBtn);
  const std::vector<int32_t> raw = Levels(f.engine.TraceBuf);
  f.Press(f.form.CompSetBtn);  // the live trace becomes its flat baseline
  const std::vector<int32_t> flat = Levels(f.engine.TraceBuf);
  ASSERT_NE(flat, raw);
  Export();
  const std::string text = Table(Read());
  const std::string firstRow = text.substr(text.find("\r\n") + 2, text.find("\r\n", text.find("\r\n") + 2));
  char live[32], overlay[32];
  ASSERT_EQ(std::sscanf(firstRow.c_str(), "%*[^,],%31[^,],%31[^\r]", live, overlay), 2) << firstRow;
  EXPECT_EQ(RoundInt(std::stod(live) * 100000), flat[0]);
  EXPECT_EQ(RoundInt(std::stod(overlay) * 100000), raw[0]);
  Load();
  EXPECT_EQ(Levels(f.screen.Channels[1].Data), flat);
}

TEST_F(TraceFilesTest, ASemicolonTableIsResampledOntoTheSweep) {
  // The sweep runs 10 Hz .. 15 MHz in 201 points; the table covers 1 kHz ..
  // 100 kHz with decimal commas and no header.
  Write("1000;-10,5\r\n100000;-30,5\r\n");
  Load();
  ASSERT_EQ(f.dialogs.shown.size(), 1u);  // the open dialog, no error
  const TChannel& ovr = f.screen.Channels[1];
  const size_t n = LengthOf(ovr.Data);
  ASSERT_GE(n, 2u);
  EXPECT_GE(ovr.StartFreq, 1000);
  EXPECT_LE(ovr.StopFreq, 100000);
  EXPECT_LT(std::log10(ovr.StartFreq / 1000), 6.2 / 200);  // within one point spacing of the table's ends
  EXPECT_LT(std::log10(100000 / ovr.StopFreq), 6.2 / 200);
  for (size_t i = 0; i < n; ++i) {
    const double fi = PointFreq(SpanOf(ovr), i);
    EXPECT_NEAR(ovr.Data->Get(i) / 100000.0, -10.5 - 10 * std::log10(fi / 1000), 1e-4) << i;
  }
}

TEST_F(TraceFilesTest, EveryWrittenAndMeasuredFrequencyIsTheGeneratorsOwn) {
  // The generator's frequency of every step, from the tuning words marker 0
  // sends: the sweep steps from the start marker's unquantised position.
  f.Press(f.form.SingleSweepBtn);
  f.Press(f.form.RunBtn);
  std::vector<double> sent;
  for (int i = 0; i < 400 && f.form.RunBtn.IsDown(); ++i) {
    f.Tick();
    const double g = ClockHz() * (f.screen.Markers[0].TuningWord / TuningScale);
    if (f.engine.PointIndex + 4 == static_cast<int>(sent.size()) || (sent.empty() && f.engine.SettleCount == 3))
      sent.push_back(g);
  }
  ASSERT_FALSE(f.form.RunBtn.IsDown());
  const TChannel& live = f.screen.Channels[0];
  const size_t n = LengthOf(live.Data);
  ASSERT_GE(sent.size(), n);
  Export();
  const TTraceCsvRead table = ParseTraceCsv(Read());
  ASSERT_EQ(table.points.size(), n);
  for (size_t k = 0; k < n; ++k) {
    ASSERT_EQ(PointFreq(SpanOf(live), k), sent[k]) << k;
    ASSERT_EQ(table.points[k].freq, sent[k]) << k;
  }
  EXPECT_EQ(live.StartFreq.load(), sent[0]);
  EXPECT_EQ(live.StopFreq.load(), sent[n - 1]);
  const TPeakResult r = FindPeak(*live.Data, SpanOf(live));
  EXPECT_EQ(r.maxFreq, sent[r.maxIndex]);
  ASSERT_TRUE(r.lowIndex && r.highIndex);
  const size_t lo = static_cast<size_t>(*r.lowIndex), hi = static_cast<size_t>(*r.highIndex);
  EXPECT_TRUE(*r.lowFreq >= sent[lo] && *r.lowFreq <= sent[lo + 1]) << *r.lowFreq;
  EXPECT_TRUE(*r.highFreq >= sent[hi] && *r.highFreq <= sent[hi + 1]) << *r.highFreq;
}

TEST_F(TraceFilesTest, AnExportedOverlayLoadsBackAsItWas) {
  // 100 s: 2001 points, the first ones sharing a generator step with
  // different levels. The overlay is the sweep's copy; the live trace is
  // then emptied over the same sweep, so the export holds the overlay alone.
  f.form.SwGaugeBar.SetPosition(100);
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  f.Press(f.form.OvrSetBtn);
  TFRAScreen& s = f.screen;
  f.dialogs.inputs.push_back("10");  // the same start: marks the trace, moves nothing
  f.form.FSetBtnClick(1);
  ASSERT_EQ(s.Markers[1].Pos, 0);
  f.Press(f.form.AutoSweepBtn);
  f.Press(f.form.RunBtn);
  f.Tick(20);
  f.Press(f.form.RunBtn);
  ASSERT_FALSE(IsCompleteTrace(*f.engine.TraceBuf));
  const TChannel& ovr = s.Channels[1];
  const TTraceSpan span = SpanOf(ovr);
  const std::vector<int32_t> levels = Levels(ovr.Data);
  ASSERT_EQ(levels.size(), 2001u);
  ASSERT_EQ(PointFreq(span, 0), PointFreq(span, 1));
  ASSERT_NE(levels[0], levels[1]);
  for (int round = 0; round < 2; ++round) {
    Export();
    Load();
    EXPECT_EQ(Levels(ovr.Data), levels) << round;
    EXPECT_TRUE(SameSweep(SpanOf(ovr), span));
    EXPECT_EQ(SpanOf(ovr).firstPoint, 0u);
  }
  // An overlay over part of the sweep (a table's resampling) comes back too.
  Write("104.99,-3\n1000,-7.123456\n9924.4,-12\n");
  Load();
  const std::vector<int32_t> part = Levels(ovr.Data);
  const TTraceSpan partSpan = SpanOf(ovr);
  ASSERT_GT(partSpan.firstPoint, 0u);
  Export();
  Load();
  EXPECT_EQ(Levels(ovr.Data), part);
  EXPECT_EQ(SpanOf(ovr).firstPoint, partSpan.firstPoint);
}

TEST_F(TraceFilesTest, OverlaySetAsksBeforeReplacingAnOverlayFromAFile) {
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  Write("100,-1\n1000,-2\n");
  Load();
  const TChBuffer loaded = f.engine.OverlayBuf;
  f.dialogs.shown.clear();
  f.dialogs.answers = {false};
  f.Press(f.form.OvrSetBtn);
  ASSERT_EQ(f.dialogs.shown.size(), 1u);
  EXPECT_EQ(f.dialogs.shown[0].caption, "Question");
  EXPECT_EQ(f.dialogs.shown[0].text, "The overlay was loaded from " + path + ".\r\nReplace it with the live trace?");
  EXPECT_EQ(f.engine.OverlayBuf, loaded);
  EXPECT_EQ(f.screen.Channels[1].Data, loaded);
  f.dialogs.answers = {true};
  f.Press(f.form.OvrSetBtn);
  EXPECT_EQ(Levels(f.engine.OverlayBuf), Levels(f.engine.TraceBuf));
  f.dialogs.shown.clear();
  f.Press(f.form.OvrSetBtn);  // the overlay is a copy of a trace now: no question
  EXPECT_TRUE(f.dialogs.shown.empty());
}

TEST_F(TraceFilesTest, BadTablesAreReportedByLineAndTheOverlayStays) {
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  f.Press(f.form.OvrSetBtn);
  f.Press(f.form.OvrOnBtn);  // hidden, to see that nothing switches it on
  const TChBuffer before = f.screen.Channels[1].Data;
  struct Case {
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"Frequency,Level\n100,-1\n200,x\n", "Line 3: \"x\" is not a number."},
      {"100,-1\n", "Line 1: the file ends with 1 frequency; a trace needs at least two."},
      {"100,-1\n300,-2\n200,-3\n", "Line 3: the frequency is lower than the one on line 2."},
      {"2e7,-1\n3e7,-2\n",
       "The table's frequencies, 20.00 MHz to 30.00 MHz, cover fewer than two points of the sweep, "
       "10.06 Hz to 15.00 MHz."},
  };
  for (const Case& c : cases) {
    f.dialogs.shown.clear();
    Write(c.text);
    Load();
    EXPECT_EQ(Boxes().back(), "Cannot load the overlay from " + path + ":\r\n" + c.reason);
    EXPECT_EQ(f.dialogs.shown.back().caption, "Error");
    EXPECT_EQ(f.screen.Channels[1].Data, before);
    EXPECT_EQ(f.engine.OverlayBuf, before);
    EXPECT_FALSE(f.screen.Channels[1].Visible);
    EXPECT_FALSE(f.form.OvrOnBtn.IsDown());
  }
  f.dialogs.shown.clear();
  std::remove(path.c_str());
  Load();
  EXPECT_EQ(Boxes().back(), "Cannot load the overlay from " + path + ":\r\nNo such file or directory");
  f.dialogs.csvOpen.reset();
  f.form.Loadoverlay1Click();  // cancelled: nothing more
  EXPECT_EQ(f.dialogs.shown.back().caption, "Open CSV");
}

TEST_F(TraceFilesTest, AFailedExportIsReportedAndWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  const std::string bad = std::string(::testing::TempDir()) + "/no_such_folder/trace.csv";
  f.dialogs.csvSaveAs = bad;
  f.form.Exporttrace1Click();
  EXPECT_EQ(Boxes().back(), "Cannot save the trace to " + bad + ":\r\nNo such file or directory");
  EXPECT_EQ(f.dialogs.shown.back().caption, "Error");
  f.dialogs.csvSaveAs.reset();
  f.dialogs.shown.clear();
  f.form.Exporttrace1Click();  // cancelled
  EXPECT_EQ(f.dialogs.shown.size(), 1u);
  EXPECT_FALSE(std::ifstream(path).good());
}

TEST_F(TraceFilesTest, AWriteThatFailsHalfwayKeepsTheOldFile) {
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  Write("old table\n");
  // A file size limit below the table's size makes the write itself fail.
  test::WithFileSizeLimit(1000, [&] { Export(); });
  EXPECT_EQ(Boxes().back(), "Cannot save the trace to " + path + ":\r\nFile too large");
  EXPECT_EQ(f.dialogs.shown.back().caption, "Error");
  EXPECT_EQ(Read(), "old table\n");
  Export();  // and once the limit is gone, it is replaced
  EXPECT_EQ(Table(Read()).substr(0, 21), "Frequency (Hz),Live (");
}

TEST_F(TraceFilesTest, PeakPlacesTheCursorsAroundTheDemoResonance) {
  EXPECT_FALSE(f.form.PeakBtn.Enabled);
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  ASSERT_TRUE(f.form.PeakBtn.Enabled);
  f.Press(f.form.PeakBtn);
  EXPECT_TRUE(f.form.FreqCurBtn.IsDown() && f.form.LvlCurBtn.IsDown());
  EXPECT_EQ(f.form.FreqCurBtn.FontColor, clFuchsia);
  EXPECT_EQ(f.form.LvlCurBtn.FontColor, clFuchsia);
  EXPECT_TRUE(f.form.ZoomAreaBtn.Enabled);
  TFRAScreen& s = f.screen;
  s.ComputeLayout();
  for (const TGraphCursor& c : s.Cursors) EXPECT_TRUE(c.Visible);
  // The resonance sits at 10 kHz: one -3 dB point either side of it, the
  // horizontal cursors 3 dB apart with the upper one on the maximum.
  EXPECT_LT(s.CursorFreq(s.Cursors[0].Pos), 10000);
  EXPECT_GT(s.CursorFreq(s.Cursors[1].Pos), 10000);
  int32_t top = -0x7FFFFFFF;
  for (int32_t v : Levels(f.engine.TraceBuf)) top = std::max(top, v);
  EXPECT_NEAR(s.CursorLevel(s.Cursors[2].Pos), top / 100000.0, 1e-9);
  EXPECT_NEAR(s.CursorLevel(s.Cursors[2].Pos) - s.CursorLevel(s.Cursors[3].Pos), 3.0103, 1e-9);  // half power
  const TCursorReadouts r = CursorReadouts(s);
  EXPECT_EQ(r.peak.substr(0, 5), "f0 = ");
  EXPECT_NE(r.level[0], "");
  EXPECT_NE(r.levelDiff, "");
  // Dragging a cursor away ends the Peak line; the levels stay.
  f.form.GraphMouseDown(true, s.PosToX(s.Cursors[0].Pos), s.PlotTop + 50);
  f.form.GraphMouseMove(s.PosToX(s.Cursors[0].Pos) - 20, s.PlotTop + 50);
  f.form.GraphMouseUp();
  EXPECT_EQ(CursorReadouts(s).peak, "");
  EXPECT_NE(CursorReadouts(s).level[0], "");
  f.form.InvalidateTraceTools();
  EXPECT_FALSE(f.form.PeakBtn.Enabled);
}

TEST_F(TraceFilesTest, PeakFitsTheLevelRangeWhenTheMaximumLiesAboveIt) {
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  TFRAScreen& s = f.screen;
  int32_t top = -0x7FFFFFFF, bottom = 0x7FFFFFFF;
  for (int32_t v : Levels(f.engine.TraceBuf)) top = std::max(top, v), bottom = std::min(bottom, v);
  s.TraceMax = top;  // as the last drawing leaves them
  s.TraceMin = bottom;
  s.LevelTop = top - 1000000;  // the peak 10 dB above the plot
  f.Press(f.form.PeakBtn);
  EXPECT_GE(s.LevelTop, top);
  EXPECT_NEAR(s.CursorLevel(s.Cursors[2].Pos), top / 100000.0, 1e-9);
  EXPECT_NEAR(s.CursorLevel(s.Cursors[2].Pos) - s.CursorLevel(s.Cursors[3].Pos), 3.0103, 1e-9);
}

// Overlay "Set" and "Load overlay..." keep each trace as a reference too.
TEST_F(TraceFilesTest, OverlaySetKeepsEachTraceAsAReferenceNamedByTheTime) {
  const TReferenceTraces& refs = f.screen.References;
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  f.Press(f.form.OvrSetBtn);
  ASSERT_EQ(refs.Size(), 1u);
  EXPECT_TRUE(std::regex_match(refs[0].Name, std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]"))) << refs[0].Name;
  EXPECT_EQ(Levels(refs[0].Data), Levels(f.engine.TraceBuf));
  EXPECT_TRUE(refs[0].Span == SpanOf(f.screen.Channels[0]));
  f.Press(f.form.OvrSetBtn);  // the same trace again
  EXPECT_EQ(refs.Size(), 1u);
  // A reference is a copy of its own: the next sweep at another level
  // leaves it as it was.
  const std::vector<int32_t> kept = Levels(refs[0].Data);
  f.form.SineGaugeBar.SetPosition(f.form.SineGaugeBar.Position / 2);
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  EXPECT_EQ(Levels(refs[0].Data), kept);
  EXPECT_NE(Levels(f.engine.TraceBuf), kept);
  f.Press(f.form.OvrSetBtn);
  ASSERT_EQ(refs.Size(), 2u);
  EXPECT_NE(refs[0].Color, refs[1].Color);
  EXPECT_EQ(Levels(refs[1].Data), Levels(f.engine.TraceBuf));
}

TEST_F(TraceFilesTest, LoadOverlayKeepsTheTableAsAReferenceNamedByItsFile) {
  Write("100,-1\n1000,-2\n10000,-3\n");
  Load();
  const TReferenceTraces& refs = f.screen.References;
  ASSERT_EQ(refs.Size(), 1u);
  EXPECT_EQ(refs[0].Name, path.substr(path.rfind('/') + 1));
  EXPECT_EQ(Levels(refs[0].Data), Levels(f.engine.OverlayBuf));
  Write("100,-1\n1000,x\n");  // refused: no overlay and no reference from it
  Load();
  EXPECT_EQ(refs.Size(), 1u);
  // "Set" over the loaded overlay, answered No, keeps no trace either.
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  f.dialogs.answers.push_back(false);
  f.Press(f.form.OvrSetBtn);
  EXPECT_EQ(refs.Size(), 1u);
}

// The difference view against a reference at -10 dB: the cursors and Peak
// read the live trace 10 dB higher, and nothing outside the reference.
TEST_F(TraceFilesTest, CursorsAndPeakReadTheDifferenceInsideTheReferenceAlone) {
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  Write("1000,-10\n100000,-10\n");
  Load();
  TFRAScreen& s = f.screen;
  f.form.ReferenceDifferenceClick(0);
  ASSERT_TRUE(s.DifferenceShown());
  f.Press(f.form.FreqCurBtn);
  s.ComputeLayout();
  auto at = [&](double hz) {
    return static_cast<double>((std::log10(static_cast<long double>(hz)) - s.ViewLogStart) / s.ViewDecades);
  };
  s.Cursors[0].Pos = at(100);
  s.Cursors[1].Pos = at(10000);
  const std::optional<double> live = LevelAt(*f.engine.TraceBuf, SpanOf(s.Channels[0]), s.CursorFreq(s.Cursors[1].Pos));
  ASSERT_TRUE(live);
  TCursorReadouts r = CursorReadouts(s);
  EXPECT_EQ(r.level[0], "");  // 100 Hz: below the reference
  EXPECT_EQ(r.level[1], DbToText(*live / 100000.0 + 10));
  f.form.ReferenceDifferenceClick(0);  // picked again: off
  EXPECT_FALSE(s.DifferenceShown());
  EXPECT_NE(CursorReadouts(s).level[0], "");

  // Peak on the difference: the live trace's maximum, 10 dB higher.
  Write("5,-10\n20000000,-10\n");
  Load();
  f.form.ReferenceDifferenceClick(1);
  f.Press(f.form.PeakBtn);
  const TPeakResult p = FindPeak(*f.engine.TraceBuf, SpanOf(s.Channels[0]));
  EXPECT_NEAR(s.CursorLevel(s.Cursors[2].Pos), p.maxLevel / 100000.0 + 10, 1e-9);
  EXPECT_NE(CursorReadouts(s).peak, "");
  // The difference view ends with its reference, and the Peak line with it.
  f.form.ReferenceRemoveClick(1);
  EXPECT_FALSE(s.DifferenceShown());
  EXPECT_EQ(CursorReadouts(s).peak, "");
  f.form.RemoveAllReferencesClick();
  EXPECT_EQ(s.References.Size(), 0u);
}

}  // namespace
}  // namespace selvane
