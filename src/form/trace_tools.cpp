// SPDX-License-Identifier: GPL-3.0-or-later
// Frequency compensation and overlay: the two tools that act on a completed
// trace. Window thread; buffers change under the engine hold.
#include <ctime>

#include "form/main_form.h"
#include "engine/baseline.h"
#include "graph/trace_points.h"
#include "graph/trace_table.h"

namespace selvane {

void TMainForm::CompSetBtnClick() {
  UpdateTraceTools();  // the trace may have gone since the last refresh
  if (!CompSetBtn.Enabled) return;
  {
    TEngine::THold hold(Engine);
    const TChBuffer copy = Engine.TraceBuf->Copy();
    const int32_t b = BaselineOf(*copy);
    TChArray& comp = *Engine.CompBuf;
    for (size_t i = 0; i < comp.Size(); ++i) {
      comp.Set(i, static_cast<int32_t>(static_cast<uint32_t>(copy->Get(i)) - static_cast<uint32_t>(b)));
      Engine.TraceBuf->Set(i, b);
    }
    // Under the hold: the next point stored is compensated like the trace.
    CompOnBtn.Down = true;
    Engine.PublishControls();
  }
  Engine.MarkTraceValid();
  CompOnBtn.Enabled = true;
  UpdateButtonColor(CompOnBtn);
}

void TMainForm::CompOnBtnClick() {
  {
    TEngine::THold hold(Engine);
    TChArray& trace = *Engine.TraceBuf;
    const TChArray& comp = *Engine.CompBuf;
    const bool on = CompOnBtn.IsDown();
    // Wrapping 32-bit arithmetic, so on and off again restore every point
    // exactly. A point not measured stays so: shifted, it would read as one.
    for (size_t i = 0; i < trace.Size(); ++i) {
      if (trace.Get(i) == kEmptyPoint) continue;
      const uint32_t t = static_cast<uint32_t>(trace.Get(i)), c = static_cast<uint32_t>(comp.Get(i));
      trace.Set(i, static_cast<int32_t>(on ? t - c : t + c));
    }
    // Under the hold, so no point is stored between the shift and the state
    // it was made for.
    Engine.PublishControls();
  }
  UpdateButtonColor(CompOnBtn);
}

void TMainForm::OvrSetBtnClick() {
  UpdateTraceTools();
  if (!OvrSetBtn.Enabled) return;
  // A reference loaded from a file may exist nowhere else.
  if (!overlayFile_.empty() &&
      !dialogs_.Ask("The overlay was loaded from " + overlayFile_ + ".\r\nReplace it with the live trace?"))
    return;
  TakeLiveAsOverlay();
  AddReference(TimeTakenName(std::time(nullptr)), Engine.OverlayBuf, SpanOf(FRAScreen->Channels[kOverlayChannel]),
               FRAScreen->Channels[kOverlayChannel].OutputLevel);
}

void TMainForm::TakeLiveAsOverlay() {
  overlayFile_.clear();
  Engine.OverlayBuf = Engine.TraceBuf->Copy();
  TChannel& overlay = FRAScreen->Channels[kOverlayChannel];
  overlay.Data = Engine.OverlayBuf;
  SetSpan(overlay, SpanOf(FRAScreen->Channels[kLiveChannel]), LengthOf(Engine.OverlayBuf));
  SyncLiveOutputLevel();
  overlay.OutputLevel = FRAScreen->Channels[kLiveChannel].OutputLevel;  // measured at the live trace's level
  OvrOnBtn.Enabled = true;
  OvrOnBtn.Down = true;
  OvrOnBtnClick();
  UpdateTraceTools();
}

void TMainForm::OvrOnBtnClick() {
  UpdateButtonColor(OvrOnBtn);
  FRAScreen->Channels[kOverlayChannel].Visible = OvrOnBtn.IsDown();
}

void TMainForm::UpdateTraceTools() {
  // With Run down a trace that does not fit the sweep is about to be
  // replaced; with Run up it stays, at its own range, until the next run.
  const bool fits = Engine.TraceFitsSweep();
  // A trace of another level or probe setting is about to be emptied too.
  const bool complete = Engine.TraceBuf && IsCompleteTrace(*Engine.TraceBuf) && (fits || !RunBtn.IsDown()) &&
                        !(RunBtn.IsDown() && Engine.TraceStale);
  OvrSetBtn.Enabled = complete;
  // The compensation is subtracted point by point from the next sweeps: only
  // from a trace of the very sweep that comes next.
  CompSetBtn.Enabled = complete && fits;
  ZoomFitBtn.Enabled = complete;
  PeakBtn.Enabled = complete;
  Exporttrace1.Enabled = !RunBtn.IsDown() && HasTraceRows(*FRAScreen);
}

void TMainForm::InvalidateTraceTools() {
  CompOnBtn.Down = false;
  UpdateButtonColor(CompOnBtn);
  Engine.PublishControls();
  CompOnBtn.Enabled = false;
  WithdrawTraceTools();
}

void TMainForm::WithdrawTraceTools() {
  CompSetBtn.Enabled = false;
  OvrSetBtn.Enabled = false;
  ZoomFitBtn.Enabled = false;
  PeakBtn.Enabled = false;
  if (PeakBtn.IsDown()) EndPeakFollow();
  ClearMaskVerdict();  // of a trace that is going
}

}  // namespace selvane
