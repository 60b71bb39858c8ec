// SPDX-License-Identifier: GPL-3.0-or-later
// "Sa&ve session..." and "&Open session..." on the main form, over Demo
// sweeps in virtual time.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "graph/session_file.h"
#include "graph/trace_points.h"
#include "support/file_size_limit.h"
#include "support/form_fixture.h"

namespace selvane {
namespace {

class SessionFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = std::string(::testing::TempDir()) + "/selvane_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(getpid()) +
           ".selvane";
  }
  void TearDown() override { std::remove(path.c_str()); }

  // One Single sweep to its end; Run is up again afterwards.
  static void SingleSweep(test::TFormFixture& x) {
    if (!x.form.SingleSweepBtn.IsDown()) x.Press(x.form.SingleSweepBtn);
    x.Press(x.form.RunBtn);
    for (int i = 0; i < 2100 && x.form.RunBtn.IsDown(); ++i) x.Tick();
    ASSERT_FALSE(x.form.RunBtn.IsDown());
  }
  // A form far from its start: a short sweep over part of the band, the
  // compensation taken and on, a compensated sweep, the overlay set and then
  // hidden, the level, probe, readout, cursors, lock and level range changed.
  static void Prepare(test::TFormFixture& x) {
    TMainForm& m = x.form;
    m.SwGaugeBar.SetPosition(2);
    x.screen.SetMarkerFreq(1, 200);
    x.screen.SetMarkerFreq(2, 200000);
    m.Engine.TraceInvalid = true;
    m.SineGaugeBar.SetPosition(120);
    ASSERT_NO_FATAL_FAILURE(SingleSweep(x));
    m.CompSetBtnClick();
    ASSERT_TRUE(m.CompOnBtn.IsDown());
    ASSERT_NO_FATAL_FAILURE(SingleSweep(x));
    m.OvrSetBtnClick();  // kept as a reference too
    x.Press(m.OvrOnBtn);
    // Two more references: one hidden, one the difference view subtracts.
    m.AddReference("rc low-pass.csv", m.Engine.CompBuf, SpanOf(x.screen.Channels[0]));
    m.AddReference("through", NewChBuffer(5, -100000), {0.3, 0.6, 9, 2, false});
    m.ReferenceShownClick(0);
    m.ReferenceDifferenceClick(1);
    ASSERT_EQ(x.screen.References.Size(), 3u);
    x.Press(m.IndBVBtn);
    x.Press(m.FreqCurBtn);
    x.Press(m.LvlCurBtn);
    x.screen.Cursors[2].Pos = 0.3;
    x.screen.Cursors[1].Pos = 0.7;
    m.ZoomFitBtnClick();
    m.LevelReference1Click(TLevelReference::ReOutput);
    x.Press(m.RLockBtn);
    x.Press(m.AutoSweepBtn);
    x.Press(m.AutoSweepBtn);  // no sweep mode
  }
  void Save(test::TFormFixture& x) {
    x.dialogs.sessionSaveAs = path;
    x.form.Savesession1Click();
  }
  void Open(test::TFormFixture& x) {
    x.dialogs.sessionOpen = path;
    x.form.Opensession1Click();
  }
  void Write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
  std::string Read() const {
    std::stringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
  }
  static std::vector<int32_t> Levels(const TChBuffer& b) {
    std::vector<int32_t> v;
    for (size_t i = 0; i < LengthOf(b); ++i) v.push_back(b->Get(i));
    return v;
  }
  // Everything a user sees of the controls, as text.
  static std::string Controls(TMainForm& m) {
    std::string s;
    for (TSpeedButton* b : {&m.RLockBtn, &m.AutoSweepBtn, &m.SingleSweepBtn, &m.ProbeBtn, &m.InVrmsBtn, &m.IndBVBtn,
                            &m.CompSetBtn, &m.CompOnBtn, &m.OvrSetBtn, &m.OvrOnBtn, &m.LvlCurBtn, &m.FreqCurBtn,
                            &m.ZoomAreaBtn, &m.ZoomFitBtn, &m.ZoomAllBtn, &m.PeakBtn, &m.FStartBtn, &m.FStopBtn})
      s += b->Caption + (b->IsDown() ? " down" : " up") + (b->Enabled ? "" : " disabled") + " " +
           std::to_string(b->FontColor) + "; ";
    return s + m.SwTimeLabel.Caption + "; " + m.OutLevelLabel.Caption + "; " + (m.Exporttrace1.Enabled ? "export" : "");
  }

  std::string path;
};

// Opened in a fresh window, the session is the one saved: every setting and
// trace, and the engine takes it up as it was: the next sweep of both windows
// runs over the same range and length with the same compensation.
TEST_F(SessionFilesTest, AnOpenedSessionIsTheSavedOneAndSweepsOnAlike) {
  test::TFormFixture a;
  ASSERT_NO_FATAL_FAILURE(Prepare(a));
  Save(a);
  ASSERT_EQ(a.dialogs.shown.size(), 1u) << a.dialogs.Texts().back();
  ASSERT_EQ(Read().rfind("Selvane session 1.0\r\n# Selvane " SELVANE_VERSION ", ", 0), 0u);

  test::TFormFixture b;
  // A range wholly below the session's: each end must not stop at the other.
  b.screen.SetMarkerFreq(2, 100);
  Open(b);
  ASSERT_EQ(b.dialogs.shown.size(), 1u) << b.dialogs.Texts().back();
  EXPECT_TRUE(b.form.CurrentSession() == a.form.CurrentSession());
  EXPECT_EQ(Controls(b.form), Controls(a.form));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.screen.Markers[i].Pos, a.screen.Markers[i].Pos) << i;
    EXPECT_EQ(b.screen.Markers[i].TuningWord, a.screen.Markers[i].TuningWord) << i;
  }
  EXPECT_EQ(b.screen.LevelTop, a.screen.LevelTop);
  EXPECT_EQ(b.screen.LevelBottom, a.screen.LevelBottom);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(b.screen.Cursors[i].Pos, a.screen.Cursors[i].Pos) << i;
    EXPECT_EQ(b.screen.Cursors[i].Visible, a.screen.Cursors[i].Visible) << i;
  }
  EXPECT_EQ(Levels(b.engine.TraceBuf), Levels(a.engine.TraceBuf));
  EXPECT_EQ(Levels(b.engine.CompBuf), Levels(a.engine.CompBuf));
  EXPECT_EQ(Levels(b.screen.Channels[1].Data), Levels(a.screen.Channels[1].Data));
  ASSERT_EQ(b.screen.References.Size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const TReferenceTrace &ra = a.screen.References[i], &rb = b.screen.References[i];
    EXPECT_EQ(rb.Name, ra.Name) << i;
    EXPECT_EQ(rb.Color, ra.Color) << i;
    EXPECT_EQ(rb.Visible, ra.Visible) << i;
    EXPECT_EQ(Levels(rb.Data), Levels(ra.Data)) << i;
    EXPECT_TRUE(SameSweep(rb.Span, ra.Span) && rb.Span.firstPoint == ra.Span.firstPoint) << i;
  }
  EXPECT_EQ(b.screen.References.Difference(), std::optional<size_t>(1));
  EXPECT_EQ(b.screen.Reference, TLevelReference::ReOutput);
  EXPECT_TRUE(b.form.LevelReOutput1.Checked && !b.form.LevelReOneVolt1.Checked);
  for (int c = 0; c < 2; ++c) EXPECT_EQ(b.screen.Channels[c].OutputLevel, a.screen.Channels[c].OutputLevel) << c;
  EXPECT_EQ(b.screen.References[0].OutputLevel, a.screen.References[0].OutputLevel);
  EXPECT_NE(a.screen.References[0].OutputLevel, kEmptyPoint) << "Set keeps the live trace's level";
  EXPECT_EQ(Levels(b.screen.Difference.Data), Levels(a.screen.Difference.Data));
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(b.screen.Channels[c].StartFreq, a.screen.Channels[c].StartFreq.load()) << c;
    EXPECT_EQ(b.screen.Channels[c].StopFreq, a.screen.Channels[c].StopFreq.load()) << c;
    EXPECT_EQ(b.screen.Channels[c].Visible, a.screen.Channels[c].Visible) << c;
  }
  EXPECT_EQ(b.engine.TraceFitsSweep(), a.engine.TraceFitsSweep());
  EXPECT_EQ(b.engine.TraceLength(), a.engine.TraceLength());

  for (test::TFormFixture* x : {&a, &b}) {
    x->Press(x->form.SingleSweepBtn);
    ASSERT_NO_FATAL_FAILURE(SingleSweep(*x));
  }
  EXPECT_EQ(Levels(b.engine.TraceBuf), Levels(a.engine.TraceBuf));
  EXPECT_TRUE(b.form.CurrentSession() == a.form.CurrentSession());
}

// The live trace keeps the output level it was measured at: with the
// slider moved before the save, the next run starts on an emptied trace.
TEST_F(SessionFilesTest, ATraceOfAnotherLevelThanTheSliderStaysMarkedSo) {
  test::TFormFixture a;
  a.form.SwGaugeBar.SetPosition(1);
  ASSERT_NO_FATAL_FAILURE(SingleSweep(a));
  const int measuredAt = a.form.SineGaugeBar.Position;
  a.form.SineGaugeBar.SetPosition(measuredAt + 30);
  Save(a);
  test::TFormFixture b;
  Open(b);
  EXPECT_EQ(b.form.TraceConditions().levelCode, measuredAt);
  EXPECT_TRUE(b.engine.TraceStale);
  EXPECT_EQ(b.form.SineGaugeBar.Position, measuredAt + 30);
  b.Press(b.form.RunBtn);
  b.Tick(8);
  EXPECT_EQ(b.engine.TraceBuf->Get(LengthOf(b.engine.TraceBuf) - 1), kEmptyPoint) << "the old points went";
}

// Opening during a run stops it first, as its button would: the session's
// trace is there to be looked at, and no later tick stores into it.
TEST_F(SessionFilesTest, OpeningDuringARunStopsItAndKeepsTheSessionsTrace) {
  test::TFormFixture a;
  a.form.SwGaugeBar.SetPosition(1);
  ASSERT_NO_FATAL_FAILURE(SingleSweep(a));
  Save(a);
  test::TFormFixture b;
  b.Press(b.form.RunBtn);
  b.Tick(30);
  ASSERT_TRUE(b.engine.SweepActive);
  Open(b);
  EXPECT_FALSE(b.form.RunBtn.IsDown());
  EXPECT_EQ(b.form.RunBtn.Caption, "Run");
  EXPECT_FALSE(b.engine.SweepActive);
  EXPECT_TRUE(b.engine.RunStateChanged) << "the next tick sends the stop";
  EXPECT_TRUE(b.form.SaveScr.Enabled);
  b.Tick(40);
  EXPECT_EQ(Levels(b.engine.TraceBuf), Levels(a.engine.TraceBuf));
  EXPECT_TRUE(b.form.OvrSetBtn.Enabled && b.form.ZoomFitBtn.Enabled && b.form.Exporttrace1.Enabled);
}

// A file that cannot be opened says so with its name and line, and leaves
// everything as it was, a run on included.
TEST_F(SessionFilesTest, ARefusedFileChangesNothing) {
  test::TFormFixture x;
  ASSERT_NO_FATAL_FAILURE(Prepare(x));
  Save(x);
  const std::string good = Read();
  x.Press(x.form.RunBtn);
  x.Tick(10);
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string why;
  };
  auto edited = [&](const std::string& from, const std::string& to) {
    return [&, from, to] {
      std::string t = good;
      t.replace(t.find(from), from.size(), to);
      Write(t);
    };
  };
  const size_t sweepTimeLine = std::count(good.begin(), good.begin() + good.find("sweep_time"), '\n') + 1;
  const Case cases[] = {
      {"damaged", edited("sweep_time = 2", "sweep_time = two"),
       "Line " + std::to_string(sweepTimeLine) + ": \"sweep_time = two\" is not a whole number from 1 to 100."},
      {"cut short", [&] { Write(good.substr(0, good.size() - 20)); }, ""},
      {"of a newer major version", edited("Selvane session 1.0", "Selvane session 2.0"),
       "Line 1: the session was written in format 2.0 by a newer Selvane; this version opens format 1 sessions."},
      {"huge",
       [&] {
         Write(good);
         ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kMaxSessionBytes) + 1), 0);
       },
       "The file is larger than 16 MB; a session is far smaller."},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "Not a regular file."},
  };
  const TSession before = x.form.CurrentSession();
  const std::string controls = Controls(x.form);
  for (const Case& c : cases) {
    std::remove(path.c_str());
    c.make();
    x.dialogs.shown.clear();
    Open(x);
    ASSERT_EQ(x.dialogs.shown.size(), 2u) << c.name;
    EXPECT_EQ(x.dialogs.shown[1].caption, "Error") << c.name;
    const std::string& text = x.dialogs.shown[1].text;
    EXPECT_EQ(text.substr(0, text.find("\r\n") + 2), "Cannot open the session " + path + ":\r\n") << c.name;
    if (!c.why.empty()) EXPECT_EQ(text.substr(text.find("\r\n") + 2), c.why) << c.name;
    EXPECT_TRUE(x.form.RunBtn.IsDown()) << c.name << ": the run goes on";
    EXPECT_TRUE(x.form.CurrentSession() == before) << c.name;
    EXPECT_EQ(Controls(x.form), controls) << c.name;
  }
}

// A save that fails is reported and leaves the file that was there.
TEST_F(SessionFilesTest, AFailedSaveKeepsTheOldFile) {
  test::TFormFixture x;
  ASSERT_NO_FATAL_FAILURE(SingleSweep(x));
  Write("old session\n");
  // A file size limit below the file's size makes the write itself fail.
  test::WithFileSizeLimit(1000, [&] { Save(x); });
  EXPECT_EQ(x.dialogs.shown.back().text, "Cannot save the session to " + path + ":\r\nFile too large");
  EXPECT_EQ(Read(), "old session\n");
  x.dialogs.sessionSaveAs.reset();
  x.dialogs.shown.clear();
  x.form.Savesession1Click();  // cancelled: nothing
  x.form.Opensession1Click();
  EXPECT_EQ(x.dialogs.Texts(), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(Read(), "old session\n");
}

}  // namespace
}  // namespace selvane
