// SPDX-License-Identifier: GPL-3.0-or-later
#include "form/main_form.h"

#include <algorithm>
#include <cmath>

#include "config/config_file.h"
#include "graph/difference_trace.h"
#include "engine/output_level.h"
#include "values/value_texts.h"

namespace selvane {

TMainForm::TMainForm(IDialogs& dialogs, IWindowPost& post, ITimer& timer)
    : FRAScreen(std::make_unique<TFRAScreen>()),
      Engine(*this, *FRAScreen, post),
      dialogs_(dialogs),
      post_(post),
      timer_(timer) {
  SwGaugeBar.OnChange = [this] { SwGaugeBarMoved(); };
  SineGaugeBar.OnChange = [this] { SineGaugeBarChange(); };
  Engine.OnSweepComplete = [this](bool single) { SweepComplete(single); };
  meterCal_.OnTransferEnd = [this] { CloseIfDeferred(); };
}

TMainForm::~TMainForm() {
  if (timerRunning_) timer_.Stop();
}

void TMainForm::FormCreate(int imageWidth, int imageHeight) {
  Engine.Chain.DesignLowPass();
  Width = kMainWidth;
  Height = kMainHeight;
  InitEngine();
  FRAScreen->SetSize(imageWidth, imageHeight);
  FRAScreen->ComputeLayout();
  timer_.Start([this] { Engine.TimerProc(); }, [this] { Engine.TimerOverrun(); });
  timerRunning_ = true;
  Engine.AllocTrace();
  {
    TEngine::THold hold(Engine);  // the timer runs already
    Engine.ResetSweep();
  }
  Engine.OverlayBuf = NewChBuffer(LengthOf(Engine.TraceBuf), 0);
  FRAScreen->Channels[kLiveChannel].Visible = false;
}

void TMainForm::InitEngine() {
  Engine.ClearEngineFlags();
  Engine.Selgen.Release();
  Engine.Selmet.Release();
  Engine.LastTuningWord = 2147483647;
  // Number texts and parsing use "." whatever the locale: nothing to set.
  DragMarker = -1;
  DragCursor = {};
  SwGaugeBarChange();
  SineGaugeBarChange();
  Engine.InvalidateTrace();
  const TConfigRecord cfg = GetConfig();
  Engine.Intercept = cfg.Intercept;
  Engine.MaxSine = cfg.MaxSine;
  SineGaugeBar.SetPosition(LevelToCode(1.0, cfg.Intercept, cfg.MaxSine));
  OutLevelLabel.Caption = OutputLevelText(SineGaugeBar.Position, cfg.Intercept, cfg.MaxSine);
  Engine.Cal.SetBasicCalDefaults();
  Engine.Cal.ComputeCalPos();
}

void TMainForm::RefreshScreen() {
  if (Engine.MeterSilent()) {
    // The last level is no longer the meter's: blank, and shown again at
    // the first refresh after the meter answers.
    LGVPanel.Caption.clear();
    ReadoutDivider = 0;
  } else if (Engine.Selmet.Present() || RunBtn.IsDown()) {
    if (ReadoutDivider > 0) {
      --ReadoutDivider;
    } else {
      ReadoutDivider = 6;
      const double counts = Engine.MeterCounts;
      const CalEntry direct = Engine.Cal.Entry(false, kBasicEntry);
      double d = direct.Gain * counts + direct.Offset;
      LGVPanel.FontColor = d > 1.0721 ? clRed : clAqua;
      if (ProbeBtn.IsDown()) {
        const CalEntry probe = Engine.Cal.Entry(true, kBasicEntry);
        d = probe.Gain * counts + probe.Offset;
      }
      LGVPanel.Caption = InVrmsBtn.IsDown() ? VoltToText(std::pow(10.0, d / 20)) : DbToText(d) + "V";
    }
  } else {
    LGVPanel.Caption.clear();
  }
  SyncLiveOutputLevel();
  UpdateDifference(*FRAScreen);  // the live trace grew
  UpdateTraceTools();
  // Peak lets go once the user moved what it placed, or the sweeps stopped.
  if (PeakBtn.IsDown() && !PeakStands()) EndPeakFollow();
  if (OnRender) OnRender();
}

void TMainForm::FormClose(const std::function<void()>& processPending) {
  // The instruments leave their slots at once, so the last ticks send the
  // generator nothing; it keeps its device for the closing words alone.
  // Devices that come or go from now on (while pending messages run) no
  // longer claim or release anything.
  IGeneratorPort* gen = Engine.Selgen.Release();
  Engine.Selmet.Release();
  AttachSelvaneCtl(nullptr);
  // Out of its slot, the meter gets no further record: a load under way
  // ends after the one it is moving.
  meterCal_.Abandon();
  if (timerRunning_) timer_.Stop();  // joins: no tick runs after this
  timerRunning_ = false;
  if (processPending) processPending();
  Engine.ClosingSequence(gen);
}

void TMainForm::FormDestroy() {
  FRAScreen->Channels[kLiveChannel].Data.reset();
  FRAScreen->Channels[kOverlayChannel].Data.reset();
  FRAScreen->References.Clear();
  FRAScreen->Difference.Data.reset();
  FRAScreen->DifferenceCache = {};
  Engine.TraceBuf.reset();
  Engine.OverlayBuf.reset();
  Engine.CompBuf.reset();
}

void TMainForm::FormCanResize(int& w, int& h) {
  w = std::max(w, kMinWidth);
  h = std::max(h, kMinHeight);
  ExitBtn.Left = w - 90;
  RunBtn.Left = ExitBtn.Left - RunBtn.Width - 10;
  SwGaugeBar.Width = (RunBtn.Left - SwGaugeBar.Left - 18) / 2;
  SineGaugeBar.Width = SwGaugeBar.Width;
  SineGaugeBar.Left = RunBtn.Left - 10 - SineGaugeBar.Width;
  OutLevelLabel.Left = SineGaugeBar.Left + (SineGaugeBar.Width - OutLevelLabel.Width) / 2;
  SwTimeLabel.Left = SwGaugeBar.Left + (SwGaugeBar.Width - SwTimeLabel.Width) / 2;
}

void TMainForm::Click(TSpeedButton& b) {
  UpdateTraceTools();  // a tool pressed since the last refresh acts on the trace as it is now
  if (!b.Enabled) return;
  if (b.GroupIndex != 0) {
    // Only the sweep modes and the input units share a group index.
    if (b.IsDown()) {
      // One of an exclusive group stays down; its handler still runs.
      if (b.AllowAllUp) b.Down = false;
    } else {
      for (TSpeedButton* o : {&AutoSweepBtn, &SingleSweepBtn, &InVrmsBtn, &IndBVBtn})
        if (o != &b && o->GroupIndex == b.GroupIndex) o->Down = false;
      b.Down = true;
    }
  }
  // The tick sees the buttons once the handler has run, not before: a
  // handler that changes the trace for its button (On of the compensation)
  // publishes them itself under its hold.
  if (&b == &RunBtn) RunBtnClick();
  else if (&b == &AutoSweepBtn || &b == &SingleSweepBtn) SweepBtnClick();
  else if (&b == &FStartBtn || &b == &FStopBtn) FSetBtnClick(b.Tag);
  else if (&b == &RLockBtn) RLockBtnClick();
  else if (&b == &SwRstBtn) SwRstBtnClick();
  else if (&b == &PauseBtn) PauseBtnClick();
  else if (&b == &InVrmsBtn || &b == &IndBVBtn) InBtnClick(b.Tag);
  else if (&b == &ProbeBtn) ProbeBtnClick();
  else if (&b == &CompSetBtn) CompSetBtnClick();
  else if (&b == &CompOnBtn) CompOnBtnClick();
  else if (&b == &OvrSetBtn) OvrSetBtnClick();
  else if (&b == &OvrOnBtn) OvrOnBtnClick();
  else if (&b == &FreqCurBtn || &b == &LvlCurBtn) CurBtnClick(b);
  else if (&b == &ZoomAreaBtn) ZoomAreaBtnClick();
  else if (&b == &ZoomAllBtn) ZoomAllBtnClick();
  else if (&b == &ZoomFitBtn) ZoomFitBtnClick();
  else if (&b == &PeakBtn) PeakBtnClick();
  else if (&b == &FitCurveBtn) FitCurveBtnClick();
  Engine.PublishControls();
}

void TMainForm::InBtnClick(int tag) {
  InVrmsBtn.FontColor = tag == 0 ? clFuchsia : clPurple;
  IndBVBtn.FontColor = tag == 0 ? clPurple : clFuchsia;
}

void TMainForm::ProbeBtnClick() {
  UpdateButtonColor(ProbeBtn);
  Engine.PublishControls();
  MeasuringConditionsChanged();  // the readings switch to the probe's table and scale
}

void TMainForm::SweepComplete(bool single) {
  FollowPeak();  // on the sweep just completed, before any release of Run
  if (single) {
    RunBtn.Down = false;
    RunBtnClick();
  }
  // A restart asked for after the tick ended this sweep (a new level, range
  // or sweep time) is about to empty the trace: its tools wait for the next.
  if (RunBtn.IsDown() && Engine.SweepRestart && Engine.TraceInvalid) return;
  Engine.MarkTraceValid();
  UpdateTraceTools();
  CheckMask(true);
}

}  // namespace selvane
