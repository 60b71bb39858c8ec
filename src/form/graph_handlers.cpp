// SPDX-License-Identifier: GPL-3.0-or-later
// The main form's handlers for the graph: the pointer on markers and cursors,
// the cursor buttons and the three zoom buttons. Window thread. Range changes
// reach the sweep through the engine flags.
#include "form/main_form.h"

namespace selvane {

void TMainForm::GraphMouseDown(bool leftButton, int x, int y) {
  if (!leftButton) return;
  OriginClicked = x == 0 && y == 0;
  if (OriginClicked) dialogs_.Beep();
  bool inBand = false;
  TFRAScreen& s = *FRAScreen;
  if (s.HitMarker(x, y, inBand, DragMarker)) {
    // Only ever set here: a press on the generator marker must not revive a
    // trace that an entry, a level change or an instrument made invalid.
    const bool rangeMarker = DragMarker == kStartMarker || DragMarker == kStopMarker;
    if (rangeMarker) Engine.TraceInvalid = true;
    if (RunBtn.IsDown() && rangeMarker && !markerHold_) markerHold_.emplace(Engine);
  } else if (inBand) {
    s.SetMarkerX(kGenMarker, x);
    Engine.FreqResync = true;
  }
  s.HitCursor(x, y, DragCursor);
}

void TMainForm::GraphMouseMove(int x, int y) {
  TFRAScreen& s = *FRAScreen;
  bool inBand = false;
  int marker = -1;
  if (s.HitMarker(x, y, inBand, marker)) {
    PointerShape = TPointerShape::crSizeWE;
  } else {
    PointerShape = inBand ? TPointerShape::crHandPoint : TPointerShape::crDefault;
  }
  TCursorHit hit;
  if (s.HitCursor(x, y, hit)) PointerShape = hit.Kind == 1 ? TPointerShape::crSizeWE : TPointerShape::crSizeNS;

  if (DragMarker >= 0) {
    s.SetMarkerX(DragMarker, x);
    if (DragMarker == kGenMarker) Engine.FreqResync = true;
  }
  if (DragCursor.Index >= 0) s.MoveCursor(DragCursor.Index, x, y);
}

void TMainForm::GraphMouseUp() {
  if (DragMarker == kGenMarker) Engine.FreqResync = true;
  DragMarker = -1;
  DragCursor = {};
  // Only a drag that held the sweep asks for a restart; a plain click leaves
  // one that another change asked for (a new sweep time, say) pending.
  if (markerHold_) {
    Engine.SweepRestart = true;
    InvalidateTraceTools();
    markerHold_.reset();
  }
}

void TMainForm::EndInterruptedDrags() {
  if (DragMarker >= 0 || DragCursor.Index >= 0 || markerHold_) GraphMouseUp();
  if (swGaugeBarPressed_) SwGaugeBarMouseUp(true);
}

void TMainForm::CurBtnClick(TSpeedButton& sender) {
  UpdateButtonColor(sender);
  FRAScreen->ShowCursors(FreqCurBtn.IsDown(), LvlCurBtn.IsDown());
  ZoomAreaBtn.Enabled = (FreqCurBtn.IsDown() && !RLockBtn.IsDown()) || LvlCurBtn.IsDown();
  ZoomAreaBtn.FontColor =
      RLockBtn.IsDown() && FreqCurBtn.IsDown() && LvlCurBtn.IsDown() ? clRed : clPurple;
}

void TMainForm::ZoomAreaBtnClick() {
  if (LvlCurBtn.IsDown()) FRAScreen->ZoomToLevelCursors();
  // Marked invalid before the restart is asked for: a tick between the two
  // would otherwise restart on the old points.
  if (FreqCurBtn.IsDown() && !RLockBtn.IsDown() && FRAScreen->ZoomToFreqCursors() && RunBtn.IsDown()) {
    Engine.TraceInvalid = true;
    Engine.SweepRestart = true;
    InvalidateTraceTools();
  }
}

void TMainForm::ZoomAllBtnClick() {
  if (LvlCurBtn.IsDown()) FRAScreen->ZoomLevelAll();
  bool changed = false;
  if (FreqCurBtn.IsDown() && !RLockBtn.IsDown()) changed = FRAScreen->ZoomFreqAll();
  if (!FreqCurBtn.IsDown() && !LvlCurBtn.IsDown()) {
    if (!RLockBtn.IsDown()) changed = FRAScreen->ZoomFreqAll();
    FRAScreen->ZoomLevelAll();
  }
  if (changed) Engine.TraceInvalid = true;  // before the restart, as above; never cleared here
  if (changed && RunBtn.IsDown()) {
    Engine.SweepRestart = true;
    InvalidateTraceTools();
  }
}

void TMainForm::ZoomFitBtnClick() {
  FRAScreen->ZoomFitLevel();
  bool changed = false;
  if (!RLockBtn.IsDown()) changed = FRAScreen->ZoomFitFreq();
  if (changed) Engine.TraceInvalid = true;  // before the restart, as above; never cleared here
  if (changed && RunBtn.IsDown()) {
    Engine.SweepRestart = true;
    InvalidateTraceTools();
  }
}

}  // namespace selvane
