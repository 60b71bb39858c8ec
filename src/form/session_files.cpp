// SPDX-License-Identifier: GPL-3.0-or-later
// Sessions: "Sa&ve session..." writes every setting and trace of the window
// to one file, "&Open session..." puts them back. Window thread; buffers are
// replaced under the engine hold.
#include <ctime>

#include "form/main_form.h"
#include "graph/difference_trace.h"
#include "graph/picture_files.h"
#include "graph/session_file.h"
#include "graph/trace_metadata.h"
#include "graph/trace_points.h"

namespace selvane {

namespace {

std::vector<int32_t> LevelsOf(const TChBuffer& b) {
  std::vector<int32_t> v(LengthOf(b));
  for (size_t i = 0; i < v.size(); ++i) v[i] = b->Get(i);
  return v;
}

TChBuffer BufferOf(const std::vector<int32_t>& levels) {
  TChBuffer b = NewChBuffer(levels.size(), 0);
  for (size_t i = 0; i < levels.size(); ++i) b->Set(i, levels[i]);
  return b;
}

bool HoldsAPoint(const TChBuffer& b) {
  for (size_t i = 0; i < LengthOf(b); ++i)
    if (b->Get(i) != kEmptyPoint) return true;
  return false;
}

}  // namespace

TSession TMainForm::CurrentSession() const {
  TSession s;
  const TFRAScreen& g = *FRAScreen;
  s.startPos = g.Markers[1].Pos;
  s.stopPos = g.Markers[2].Pos;
  s.generatorPos = g.Markers[0].Pos;
  s.rangeLocked = RLockBtn.IsDown();
  s.sweepSeconds = SwGaugeBar.Position;
  s.sweepMode = AutoSweepBtn.IsDown()     ? TSweepMode::Auto
                : SingleSweepBtn.IsDown() ? TSweepMode::Single
                                          : TSweepMode::None;
  s.levelCode = SineGaugeBar.Position;
  s.probe = ProbeBtn.IsDown();
  s.readoutDbv = IndBVBtn.IsDown();
  s.levelReference = g.Reference;
  s.levelTop = g.LevelTop;
  s.levelBottom = g.LevelBottom;
  s.freqFitZoom = g.FreqFitZoom;
  s.levelFitZoom = g.LevelFitZoom;
  s.verticalCursors = FreqCurBtn.IsDown();
  s.horizontalCursors = LvlCurBtn.IsDown();
  for (int i = 0; i < 4; ++i) s.cursorPos[i] = g.Cursors[i].Pos;
  // The compensation exists once Set took it (On is enabled from then on);
  // its offsets belong to the live trace's points.
  const bool compensation = CompOnBtn.Enabled;
  s.compensationOn = compensation && CompOnBtn.IsDown();
  if (compensation || HoldsAPoint(Engine.TraceBuf)) {
    const TMeasuringConditions c = TraceConditions();
    TTraceSpan span = SpanOf(g.Channels[0]);
    span.firstPoint = 0;
    span.sweepPoints = LengthOf(Engine.TraceBuf);
    s.live = TSessionLive{{span, LevelsOf(Engine.TraceBuf)}, c.levelCode, c.probe};
  }
  if (compensation) s.compensation = LevelsOf(Engine.CompBuf);
  // An overlay is set once the channel holds one (from Set or a file).
  if (LengthOf(g.Channels[1].Data) >= 2)
    s.overlay = TSessionOverlay{{SpanOf(g.Channels[1]), LevelsOf(g.Channels[1].Data)},
                                OvrOnBtn.IsDown(),
                                overlayFile_,
                                g.Channels[1].OutputLevel};
  for (size_t i = 0; i < g.References.Size(); ++i) {
    const TReferenceTrace& r = g.References[i];
    s.references.push_back(
        {r.Name, r.Color, r.Visible, g.References.Difference() == i, r.OutputLevel, {r.Span, LevelsOf(r.Data)}});
  }
  return s;
}

void TMainForm::Savesession1Click() {
  std::string path;
  if (!dialogs_.SaveSessionFile(path)) return;
  const std::string text = SessionText(CurrentSession(), std::string("Selvane ") + SELVANE_VERSION + ", " +
                                                             UtcDateText(std::time(nullptr)));
  std::string why;
  if (!WriteFileAtomically(path, text, why)) ShowError(dialogs_, "Cannot save the session to " + path + ":\r\n" + why);
}

void TMainForm::Opensession1Click() {
  std::string path;
  if (!dialogs_.OpenSessionFile(path)) return;
  const TSessionRead read = ReadSessionFile(path);
  if (!read.error.empty()) {
    ShowError(dialogs_, "Cannot open the session " + path + ":\r\n" + read.error);
    return;
  }
  ApplySession(read.session);
}

void TMainForm::ApplySession(const TSession& s) {
  // The session's live trace is a finished one to look at: a run on would
  // sweep over it at once, so the run stops as its button would stop it.
  if (RunBtn.IsDown()) {
    RunBtn.Down = false;
    RunBtnClick();
  }
  if (PeakBtn.IsDown()) EndPeakFollow();
  FRAScreen->PeakMark = {};

  // The controls, each through its handler as a click or a drag would go.
  TFRAScreen& g = *FRAScreen;
  // Each end is kept from passing the other: the end that moves away goes first.
  if (s.startPos > g.Markers[2].Pos) {
    g.SetMarkerPos(2, s.stopPos);
    g.SetMarkerPos(1, s.startPos);
  } else {
    g.SetMarkerPos(1, s.startPos);
    g.SetMarkerPos(2, s.stopPos);
  }
  g.SetMarkerPos(0, s.generatorPos);
  Engine.TraceInvalid = true;
  // Only what differs, as a user would click it: a handler also recolours
  // its button, which a control left alone keeps as it is.
  if (RLockBtn.IsDown() != s.rangeLocked) {
    RLockBtn.Down = s.rangeLocked;
    RLockBtnClick();
  }
  SwGaugeBar.SetPosition(s.sweepSeconds);
  if (AutoSweepBtn.IsDown() != (s.sweepMode == TSweepMode::Auto) ||
      SingleSweepBtn.IsDown() != (s.sweepMode == TSweepMode::Single)) {
    AutoSweepBtn.Down = s.sweepMode == TSweepMode::Auto;
    SingleSweepBtn.Down = s.sweepMode == TSweepMode::Single;
    SweepBtnClick();
  }
  SineGaugeBar.SetPosition(s.levelCode);
  if (ProbeBtn.IsDown() != s.probe) {
    ProbeBtn.Down = s.probe;
    ProbeBtnClick();
  }
  if (IndBVBtn.IsDown() != s.readoutDbv) {
    InVrmsBtn.Down = !s.readoutDbv;
    IndBVBtn.Down = s.readoutDbv;
    InBtnClick(s.readoutDbv ? 1 : 0);
  }
  for (int i = 0; i < 4; ++i) g.Cursors[i].Pos = s.cursorPos[i];
  if (FreqCurBtn.IsDown() != s.verticalCursors) {
    FreqCurBtn.Down = s.verticalCursors;
    CurBtnClick(FreqCurBtn);
  }
  if (LvlCurBtn.IsDown() != s.horizontalCursors) {
    LvlCurBtn.Down = s.horizontalCursors;
    CurBtnClick(LvlCurBtn);
  }
  g.LevelTop = s.levelTop;
  g.LevelBottom = s.levelBottom;
  g.FreqFitZoom = s.freqFitZoom;
  g.LevelFitZoom = s.levelFitZoom;
  g.ComputeLayout();

  // The traces. A tick of the run just stopped may still be in its section.
  {
    TEngine::THold hold(Engine);
    TChannel& live = g.Channels[0];
    if (s.live) {
      Engine.TraceBuf = BufferOf(s.live->trace.levels);
      Engine.CompBuf = s.compensation ? BufferOf(*s.compensation) : NewChBuffer(LengthOf(Engine.TraceBuf), 0);
      live.Data = Engine.TraceBuf;
      SetSpan(live, s.live->trace.span, LengthOf(Engine.TraceBuf));
      live.ThroughMeter = s.live->trace.span.throughMeter;
      live.Visible = true;
    } else {
      Engine.AllocTrace();
      SetSpan(live, Engine.MarkerSpan(), LengthOf(Engine.TraceBuf));
      live.Visible = false;
    }
  }
  // A trace kept as a complete sweep keeps its range for the next run, as
  // at the end of a sweep; and the conditions it was measured at.
  Engine.TraceInvalid = !s.live;
  shownConditions_ = {SineGaugeBar.Position.load(), ProbeBtn.IsDown()};
  traceConditions_ = s.live ? TMeasuringConditions{s.live->levelCode, s.live->probe} : shownConditions_;
  Engine.TraceStale = traceConditions_.levelCode != shownConditions_.levelCode ||
                      traceConditions_.probe != shownConditions_.probe;
  CompOnBtn.Enabled = s.compensation.has_value();
  CompOnBtn.Down = s.compensationOn;
  UpdateButtonColor(CompOnBtn);

  TChannel& overlay = g.Channels[1];
  if (s.overlay) {
    Engine.OverlayBuf = BufferOf(s.overlay->trace.levels);
    overlay.Data = Engine.OverlayBuf;
    SetSpan(overlay, s.overlay->trace.span, LengthOf(Engine.OverlayBuf));
    overlayFile_ = s.overlay->file;
    overlay.OutputLevel = s.overlay->outputLevel;
  } else {
    // As at the start: no overlay on the channel.
    Engine.OverlayBuf = NewChBuffer(LengthOf(Engine.TraceBuf), 0);
    overlay.Data.reset();
    overlay.OutputLevel = kEmptyPoint;
    overlayFile_.clear();
  }
  OvrOnBtn.Enabled = s.overlay.has_value();
  OvrOnBtn.Down = s.overlay && s.overlay->visible;
  OvrOnBtnClick();

  // The references as they were, colours and order kept, and the one the
  // difference view subtracted.
  g.References.Clear();
  for (const TSessionReference& r : s.references) {
    const size_t i = g.References.Add({r.name, r.color, r.visible, BufferOf(r.trace.levels), r.trace.span,
                                       r.outputLevel});
    if (r.difference) g.References.SetDifference(i);
  }
  UpdateDifference(g);
  // Last, through its menu's handler: the live trace's output level, the
  // mask's verdict and the setting kept for the next start follow it.
  LevelReference1Click(s.levelReference);
  UpdateTraceTools();
}

}  // namespace selvane
