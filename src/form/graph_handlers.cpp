// SPDX-License-Identifier: GPL-3.0-or-later
// The main form's handlers for the graph: the pointer on markers and cursors,
// the cursor buttons and the three zoom buttons. Window thread. Range changes
// reach the sweep as the engine's requests.
#include "form/main_form.h"

#include <optional>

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
    if (rangeMarker) Engine.InvalidateTrace();
    if (RunBtn.IsDown() && rangeMarker && !markerHold_) markerHold_.emplace(Engine);
  } else if (inBand) {
    s.SetMarkerX(kGenMarker, x);
    Engine.ResyncFreq();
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
    if (DragMarker == kGenMarker) Engine.ResyncFreq();
  }
  if (DragCursor.Index >= 0) s.MoveCursor(DragCursor.Index, x, y);
}

void TMainForm::GraphMouseUp() {
  if (DragMarker == kGenMarker) Engine.ResyncFreq();
  DragMarker = -1;
  DragCursor = {};
  // Only a drag that held the sweep asks for a restart; a plain click leaves
  // one that another change asked for (a new sweep time, say) pending.
  if (markerHold_) {
    Engine.RestartSweep(TEngine::TTraceFate::Invalid);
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
  ZoomAreaBtn.FontColor = RLockBtn.IsDown() && FreqCurBtn.IsDown() && LvlCurBtn.IsDown() ? clRed : clPurple;
}

// The zooms that move the range hold the sweep while they do, so no tick
// steps on a new start with the old stop.
void TMainForm::ZoomAreaBtnClick() {
  std::optional<TEngine::THold> hold;
  if (RunBtn.IsDown()) hold.emplace(Engine);
  if (LvlCurBtn.IsDown()) FRAScreen->ZoomToLevelCursors();
  if (FreqCurBtn.IsDown() && !RLockBtn.IsDown() && FRAScreen->ZoomToFreqCursors() && RunBtn.IsDown()) {
    Engine.RestartSweep(TEngine::TTraceFate::Invalid);
    InvalidateTraceTools();
  }
}

void TMainForm::RangeChanged() {
  if (!RunBtn.IsDown()) return Engine.InvalidateTrace();  // never marked valid here
  Engine.RestartSweep(TEngine::TTraceFate::Invalid);
  InvalidateTraceTools();
}

void TMainForm::ZoomAllBtnClick() {
  std::optional<TEngine::THold> hold;
  if (RunBtn.IsDown()) hold.emplace(Engine);
  if (LvlCurBtn.IsDown()) FRAScreen->ZoomLevelAll();
  bool changed = false;
  if (FreqCurBtn.IsDown() && !RLockBtn.IsDown()) changed = FRAScreen->ZoomFreqAll();
  if (!FreqCurBtn.IsDown() && !LvlCurBtn.IsDown()) {
    if (!RLockBtn.IsDown()) changed = FRAScreen->ZoomFreqAll();
    FRAScreen->ZoomLevelAll();
  }
  if (changed) RangeChanged();
}

void TMainForm::ZoomFitBtnClick() {
  std::optional<TEngine::THold> hold;
  if (RunBtn.IsDown()) hold.emplace(Engine);
  FRAScreen->ZoomFitLevel();
  bool changed = false;
  if (!RLockBtn.IsDown()) changed = FRAScreen->ZoomFitFreq();
  if (changed) RangeChanged();
}

}  // namespace selvane
