// SPDX-License-Identifier: GPL-3.0-or-later
// The level reference and the limit mask on the main form, over Demo sweeps
// in virtual time: each trace shown, read and written relative to the output
// level it was measured at (never the slider's since), and masks that are
// refused whole or judge each complete sweep.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/output_level.h"
#include "form/trace_export.h"
#include "graph/cursor_readouts.h"
#include "graph/peak_finder.h"
#include "graph/trace_csv.h"
#include "graph/trace_points.h"
#include "support/form_fixture.h"
#include "values/scales.h"
#include "values/value_texts.h"

namespace selvane {
namespace {

class LevelReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::path(::testing::TempDir()) /
          ("selvane_reflevel_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Short sweeps: 21 points.
    f.form.SwGaugeBar.Position = 1;
    f.form.SwGaugeBarChange();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  void SingleSweep() {
    if (!f.form.SingleSweepBtn.IsDown()) f.Press(f.form.SingleSweepBtn);
    f.Press(f.form.RunBtn);
    for (int i = 0; i < 2100 && f.form.RunBtn.IsDown(); ++i) f.Tick();
    ASSERT_FALSE(f.form.RunBtn.IsDown());
  }
  std::string File(const std::string& name, const std::string& text) const {
    const std::string p = (dir / name).string();
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  double Dbv(int code) const { return CodeToDbv(code, f.engine.Intercept, f.engine.MaxSine); }
  int32_t Units(double db) const { return RoundInt(db * 100000); }

  test::TFormFixture f;
  std::filesystem::path dir;
};

// Measured at 0.5 Vrms, then the slider moved to 1.8 Vrms with Run up: the
// finished trace and its overlay stay relative to 0.5 Vrms everywhere.
TEST_F(LevelReferenceTest, ReOutputFollowsTheLevelOfTheSweepNotTheSlider) {
  const int measured = LevelToCode(0.5, f.engine.Intercept, f.engine.MaxSine);
  f.form.SineGaugeBar.SetPosition(measured);
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  f.Press(f.form.OvrSetBtn);
  f.form.SineGaugeBar.SetPosition(255);
  f.form.LevelReference1Click(TLevelReference::ReOutput);
  f.form.RefreshScreen();
  EXPECT_TRUE(f.form.LevelReOutput1.Checked);
  EXPECT_FALSE(f.form.LevelReOneVolt1.Checked);
  const int32_t shift = Units(Dbv(measured));
  ASSERT_NE(shift, Units(Dbv(255)));
  EXPECT_EQ(f.screen.ShiftOf(f.screen.Channels[0]), shift);
  EXPECT_EQ(f.screen.ShiftOf(f.screen.Channels[1]), shift);  // the overlay was taken from that sweep

  // The cursors' readouts of the trace.
  const TChannel& live = f.screen.Channels[0];
  f.Press(f.form.FreqCurBtn);
  f.screen.ComputeLayout();
  const double at = f.screen.CursorFreq(f.screen.Cursors[0].Pos);
  const double raw = *LevelAt(*live.Data, SpanOf(live), at);
  EXPECT_EQ(CursorReadouts(f.screen).level[0], DbToText((raw - shift) / 100000.0));

  // Peak's level cursors on the maximum and 3.01 dB below, as shown.
  f.Press(f.form.PeakBtn);
  const TPeakResult peak = FindPeak(*live.Data, SpanOf(live));
  EXPECT_NEAR(f.screen.CursorLevel(f.screen.Cursors[2].Pos), (peak.maxLevel - shift) / 100000.0, 1e-6);
  EXPECT_NEAR(f.screen.CursorLevel(f.screen.Cursors[3].Pos), (peak.maxLevel - shift - kHalfPowerDrop) / 100000.0, 1e-6);
  EXPECT_NE(CursorReadouts(f.screen).peak, "");

  // The export: both columns relative to 0.5 Vrms, and it says so.
  const std::string text = TraceExportText(f.form, "today", f.screen.Reference);
  EXPECT_NE(text.find("# Level reference: dB re output\r\n"), std::string::npos);
  EXPECT_NE(text.find("# Output level: 0.498 Vrms\r\n"), std::string::npos) << text.substr(0, 300);
  EXPECT_NE(text.find("\r\nFrequency (Hz),Live (dB re output),Overlay (dB re output)\r\n"), std::string::npos);
  const std::string row = text.substr(text.find("(dB re output)\r\n") + 16);
  const std::string first = row.substr(0, row.find("\r\n"));
  const double db = (live.Data->Get(0) - shift) / 100000.0;
  EXPECT_EQ(first.substr(first.find(',') + 1), Fixed(db, 12, 5) + "," + Fixed(db, 12, 5)) << first;

  // Back to dB re 1 V: as measured.
  f.form.LevelReference1Click(TLevelReference::ReOneVolt);
  EXPECT_EQ(f.screen.ShiftOf(f.screen.Channels[0]), 0);
  const double there = *LevelAt(*live.Data, SpanOf(live), f.screen.CursorFreq(f.screen.Cursors[0].Pos));
  EXPECT_EQ(CursorReadouts(f.screen).level[0], DbToText(there / 100000.0));
}

// The overlay alone, exported re output, names its own output level, the one
// its column is relative to, not the slider's.
TEST_F(LevelReferenceTest, AnOverlayAloneExportedReOutputNamesItsOwnLevel) {
  f.form.SineGaugeBar.SetPosition(LevelToCode(0.5, f.engine.Intercept, f.engine.MaxSine));
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  f.Press(f.form.OvrSetBtn);
  f.engine.TraceBuf->Fill(kEmptyPoint);  // the live trace emptied: the overlay alone
  f.form.SineGaugeBar.SetPosition(255);
  f.form.LevelReference1Click(TLevelReference::ReOutput);
  const std::string text = TraceExportText(f.form, "today", f.screen.Reference);
  ASSERT_NE(text.find("\r\nFrequency (Hz),Live (dB re output),Overlay (dB re output)\r\n10.058283805847168,,"),
            std::string::npos)
      << text.substr(0, 500);
  EXPECT_NE(text.find("# Output level: 0.498 Vrms\r\n"), std::string::npos) << text.substr(0, 400);
  // The column plus the level named is the overlay as measured.
  const TTraceCsvRead back = ParseTraceCsv(text);
  ASSERT_EQ(back.error, "");
  const TChannel& ovr = f.screen.Channels[1];
  EXPECT_NEAR(back.points[0].db + Dbv(LevelToCode(0.5, f.engine.Intercept, f.engine.MaxSine)),
              ovr.Data->Get(0) / 100000.0, 0.001);
  // ... and the file loads back where the overlay was.
  ASSERT_TRUE(back.reOutput && back.outputDbv);
  EXPECT_NEAR(*back.outputDbv, ovr.OutputLevel / 100000.0, 0.01);
}

// Levels re output from a file that names no output level cannot be placed:
// refused with a word, the overlay kept. An overlay of unknown level exported
// alone says its level is unknown, and so comes back refused, not shifted by
// the slider's level.
TEST_F(LevelReferenceTest, LevelsReAnOutputNotNamedAreRefused) {
  const std::string bare = File("bare.csv", "Frequency (Hz),Live (dB re output)\n10,-3\n15000000,-3\n");
  f.dialogs.csvOpen = bare;
  f.form.Loadoverlay1Click();
  ASSERT_FALSE(f.dialogs.shown.empty());
  EXPECT_NE(f.dialogs.shown.back().text.find("does not name"), std::string::npos) << f.dialogs.shown.back().text;
  EXPECT_FALSE(f.form.OvrOnBtn.IsDown());

  const std::string plain = File("plain.csv", "10,-3\n15000000,-3\n");
  f.dialogs.csvOpen = plain;
  f.form.Loadoverlay1Click();
  ASSERT_TRUE(f.form.OvrOnBtn.IsDown());
  f.form.LevelReference1Click(TLevelReference::ReOutput);
  const std::string text = TraceExportText(f.form, "today", f.screen.Reference);
  EXPECT_NE(text.find("# Output level: unknown\r\n"), std::string::npos) << text.substr(0, 400);
  const TTraceCsvRead back = ParseTraceCsv(text);
  EXPECT_TRUE(back.reOutput && !back.outputDbv);
}

// A reference taken by "Set" keeps its sweep's level; the difference view
// shows the two as shown subtracted, so re output it loses the difference
// of their two output levels.
TEST_F(LevelReferenceTest, ReferencesAndTheDifferenceFollowTheirOwnLevels) {
  const int first = LevelToCode(0.5, f.engine.Intercept, f.engine.MaxSine);
  f.form.SineGaugeBar.SetPosition(first);
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  f.Press(f.form.OvrSetBtn);
  ASSERT_EQ(f.screen.References.Size(), 1u);
  EXPECT_EQ(f.screen.References[0].OutputLevel, Units(Dbv(first)));
  const int second = LevelToCode(1.0, f.engine.Intercept, f.engine.MaxSine);
  f.form.SineGaugeBar.SetPosition(second);
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  f.form.ReferenceDifferenceClick(0);
  f.form.LevelReference1Click(TLevelReference::ReOutput);
  f.form.RefreshScreen();
  ASSERT_TRUE(f.screen.DifferenceShown());
  const int32_t shift = Units(Dbv(second)) - Units(Dbv(first));
  EXPECT_EQ(f.screen.ShiftOf(f.screen.Difference), shift);
  const TChannel& d = f.screen.Difference;
  ASSERT_TRUE(d.Data);
  f.Press(f.form.FreqCurBtn);
  f.screen.ComputeLayout();
  const double raw = *LevelAt(*d.Data, SpanOf(d), f.screen.CursorFreq(f.screen.Cursors[0].Pos));
  EXPECT_EQ(CursorReadouts(f.screen).level[0], DbToText((raw - shift) / 100000.0));
  f.form.LevelReference1Click(TLevelReference::ReOneVolt);
  EXPECT_EQ(CursorReadouts(f.screen).level[0], DbToText(raw / 100000.0));
}

// A table says nothing of its output level: its levels are shown and written
// as they stand in either reference; the live trace's still move.
TEST_F(LevelReferenceTest, AnOverlayFromATableStaysAsItStands) {
  f.form.SineGaugeBar.SetPosition(LevelToCode(0.5, f.engine.Intercept, f.engine.MaxSine));
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  f.dialogs.csvOpen = File("ref.csv", "10,-3\n15000000,-3\n");
  f.form.Loadoverlay1Click();
  ASSERT_TRUE(f.form.OvrOnBtn.IsDown());
  f.form.LevelReference1Click(TLevelReference::ReOutput);
  EXPECT_EQ(f.screen.Channels[1].OutputLevel, kEmptyPoint);
  EXPECT_EQ(f.screen.ShiftOf(f.screen.Channels[1]), 0);
  EXPECT_NE(f.screen.ShiftOf(f.screen.Channels[0]), 0);
  const std::string text = TraceExportText(f.form, "today", TLevelReference::ReOutput);
  const TChannel& live = f.screen.Channels[0];
  const double db = (live.Data->Get(0) - f.screen.ShiftOf(f.screen.Channels[0])) / 100000.0;
  EXPECT_NE(text.find("," + Fixed(db, 12, 5) + ",-3.00000\r\n"), std::string::npos) << text.substr(0, 600);
}

// An export re output loads back as the overlay of the level it names: its
// levels as measured again and that level kept, so it lies on the live trace
// in either reference.
TEST_F(LevelReferenceTest, AnExportReOutputLoadsBackAtItsOwnLevel) {
  const int code = LevelToCode(0.5, f.engine.Intercept, f.engine.MaxSine);
  f.form.SineGaugeBar.SetPosition(code);
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  f.form.LevelReference1Click(TLevelReference::ReOutput);
  const std::string path = File("re-output.csv", "");
  f.dialogs.csvSaveAs = path;
  f.form.Exporttrace1Click();
  f.form.SineGaugeBar.SetPosition(255);  // the slider's level has nothing to do with the file
  f.dialogs.csvOpen = path;
  f.form.Loadoverlay1Click();
  ASSERT_TRUE(f.form.OvrOnBtn.IsDown()) << (f.dialogs.shown.empty() ? "" : f.dialogs.shown.back().text);
  const TChannel& live = f.screen.Channels[0];
  const TChannel& ovr = f.screen.Channels[1];
  // The file writes the output to 1 mV: within 0.01 dB of the live trace's own.
  EXPECT_NEAR(ovr.OutputLevel, live.OutputLevel, 1000);
  ASSERT_EQ(LengthOf(ovr.Data), LengthOf(live.Data));
  for (size_t j = 0; j < LengthOf(live.Data); ++j) EXPECT_NEAR(ovr.Data->Get(j), live.Data->Get(j), 1000) << j;
  for (TLevelReference ref : {TLevelReference::ReOutput, TLevelReference::ReOneVolt}) {
    f.form.LevelReference1Click(ref);
    EXPECT_NEAR(ovr.Data->Get(5) - f.screen.ShiftOf(ovr), live.Data->Get(5) - f.screen.ShiftOf(live), 2000);
  }
  ASSERT_EQ(f.screen.References.Size(), 1u);
  EXPECT_EQ(f.screen.References[0].OutputLevel, ovr.OutputLevel);
}

TEST_F(LevelReferenceTest, ABadMaskIsRefusedWithItsFileAndLineAndTheMaskStays) {
  const std::string good = File("good.csv", "Frequency (Hz),Upper (dB),Lower (dB)\n10,100,-100\n15000000,100,-100\n");
  f.dialogs.csvOpen = good;
  f.form.Loadlimitmask1Click();
  ASSERT_TRUE(f.screen.Mask.mask);
  EXPECT_EQ(f.screen.Mask.file, good);
  EXPECT_TRUE(f.form.Clearlimitmask1.Enabled);
  const auto kept = f.screen.Mask.mask;
  std::filesystem::create_directories(dir / "folder.csv");
  const std::string huge = File("huge.csv", "");
  std::filesystem::resize_file(huge, (16u << 20) + 1);
  struct Case {
    std::string path, why;
  };
  const Case cases[] = {
      {File("damaged.csv", "10,1,-1\n100,one,-1\n"), "Line 2: \"one\" is not a number."},
      {File("newer.csv", "10,1,-1,0\n"),
       "Line 1: \"0\": a mask row holds a frequency, an upper and a lower limit only."},
      {File("order.csv", "100,1,-1\n10,1,-1\n"), "Line 2: the frequency is lower than the one on line 1."},
      {(dir / "folder.csv").string(), "Not a regular file."},
      {huge, "The file is larger than 16 MB; a mask is far smaller."},
      {(dir / "missing.csv").string(), "No such file or directory"},
  };
  for (const Case& c : cases) {
    f.dialogs.shown.clear();
    f.dialogs.csvOpen = c.path;
    f.form.Loadlimitmask1Click();
    ASSERT_EQ(f.dialogs.shown.size(), 2u) << c.path;  // the file dialog, then the box
    EXPECT_EQ(f.dialogs.shown[1].text, "Cannot load the limit mask from " + c.path + ":\r\n" + c.why);
    EXPECT_EQ(f.screen.Mask.mask, kept) << c.path;
    EXPECT_EQ(f.screen.Mask.file, good) << c.path;
  }
  f.form.Clearlimitmask1Click();
  EXPECT_FALSE(f.screen.Mask.mask);
  EXPECT_FALSE(f.form.Clearlimitmask1.Enabled);
}

// At the end of each sweep; a mask that names no reference follows the one
// shown, one that names its own is judged in it whatever is shown.
TEST_F(LevelReferenceTest, EachCompleteSweepGetsItsVerdict) {
  const int code = LevelToCode(0.5, f.engine.Intercept, f.engine.MaxSine);
  f.form.SineGaugeBar.SetPosition(code);
  // Around the Demo's trace as measured re 1 V, 6 dB lower re output.
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  const TChannel& live = f.screen.Channels[0];
  const double top = FindPeak(*live.Data, SpanOf(live)).maxLevel / 100000.0;
  const std::string up = Fixed(top + 0.5, 12, 3);
  const std::string plain = File("plain.csv", "f,Upper (dB),Lower\n10," + up + ",\n15000000," + up + ",\n");
  const std::string own = File("own.csv", "f,Upper (dB re 1 V),Lower\n10," + up + ",\n15000000," + up + ",\n");
  EXPECT_EQ(f.form.LoadLimitMask(plain), "");
  EXPECT_TRUE(f.screen.Mask.pass) << f.screen.Mask.verdict;
  EXPECT_NE(f.screen.Mask.verdict.find("PASS, worst margin 0.50 dB at "), std::string::npos) << f.screen.Mask.verdict;
  EXPECT_NE(f.screen.Mask.verdict.find("21 of 21 points checked"), std::string::npos) << f.screen.Mask.verdict;
  // Re output the trace lies 6 dB higher (0.5 Vrms is -6 dBV), and the
  // plain mask's limits are read re output too.
  ASSERT_LT(Dbv(code), -5);
  f.form.LevelReference1Click(TLevelReference::ReOutput);
  EXPECT_TRUE(f.screen.Mask.fail) << f.screen.Mask.verdict;
  EXPECT_EQ(f.screen.Mask.verdict.substr(0, 4), "FAIL");
  // The same limits named re 1 V are judged so whatever is shown.
  EXPECT_EQ(f.form.LoadLimitMask(own), "");
  EXPECT_TRUE(f.screen.Mask.pass) << f.screen.Mask.verdict;
  EXPECT_NE(f.screen.Mask.verdict.find("PASS, worst margin 0.50 dB at "), std::string::npos) << f.screen.Mask.verdict;

  // The next sweep is judged at its end; a new range takes the verdict away.
  f.screen.Mask.verdict.clear();
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  EXPECT_EQ(f.screen.Mask.verdict.substr(0, 4), "PASS");
  f.Press(f.form.FreqCurBtn);
  f.Press(f.form.ZoomAreaBtn);
  f.Press(f.form.RunBtn);
  EXPECT_EQ(f.screen.Mask.verdict, "");
}

// In Auto the buffer holds the last sweep's points beyond the one being
// measured: a mask loaded meanwhile is judged at the sweep's end, not on
// that mix.
TEST_F(LevelReferenceTest, DuringAutoTheVerdictWaitsForTheSweepsEnd) {
  ASSERT_NO_FATAL_FAILURE(SingleSweep());
  f.Press(f.form.AutoSweepBtn);
  ASSERT_TRUE(f.form.AutoSweepBtn.IsDown() && !f.form.SingleSweepBtn.IsDown());
  f.Press(f.form.RunBtn);
  for (int i = 0; i < 10; ++i) f.Tick();
  ASSERT_TRUE(IsCompleteTrace(*f.screen.Channels[0].Data));
  EXPECT_EQ(f.form.LoadLimitMask(File("m.csv", "10,100,-100\n15000000,100,-100\n")), "");
  EXPECT_EQ(f.screen.Mask.verdict, "");
  f.form.LevelReference1Click(TLevelReference::ReOutput);
  EXPECT_EQ(f.screen.Mask.verdict, "");
  for (int i = 0; i < 200 && f.screen.Mask.verdict.empty(); ++i) f.Tick();
  EXPECT_EQ(f.screen.Mask.verdict.substr(0, 4), "PASS");
  EXPECT_TRUE(f.form.RunBtn.IsDown());
}

}  // namespace
}  // namespace selvane
