// SPDX-License-Identifier: GPL-3.0-or-later
// Handlers of the run button and the sweep controls, and the output slider.
// Window thread. They never talk to the instruments: they prepare the trace
// and make the requests that the next tick serves.
#include <cstdio>
#include <optional>

#include "form/main_form.h"
#include "form/trace_export.h"
#include "engine/output_level.h"
#include "values/number_parse.h"
#include "values/scales.h"
#include "values/value_texts.h"

namespace selvane {

void TMainForm::RunBtnClick() {
  UpdateButtonColor(RunBtn);
  if (RunBtn.IsDown()) {
    StatusLine.RunStarted();
    SaveScr.Enabled = false;
    UtilitiesMenu.Enabled = false;
    if (!Engine.TraceFitsSweep()) {
      InvalidateTraceTools();
      Engine.AllocTrace();
    }
    {
      TEngine::THold hold(Engine);  // a tick of the sweep that just ended may still run
      Engine.ResetSweep();
    }
    RunBtn.Caption = Engine.Selgen.Present() && Engine.Selmet.Present() ? "Run" : "Demo";
    FollowRunState();
  } else {
    UtilitiesMenu.Enabled = Engine.Selgen.Present() && Engine.Selmet.Present();
    RunBtn.Caption = "Run";
    ShowRunStopped();
  }
  Engine.RequestRunChange();
}

void TMainForm::FollowRunState() {
  const bool active = RunBtn.IsDown() && (AutoSweepBtn.IsDown() || SingleSweepBtn.IsDown());
  Engine.SweepActive = active;
  SwRstBtn.Enabled = active;
  FRAScreen->GenMarkerMovable = !active;
  PauseBtn.Enabled = active;
  UpdateTraceTools();
}

void TMainForm::ShowRunStopped() {
  SaveScr.Enabled = true;
  if (PauseBtn.IsDown()) {
    PauseBtn.Down = false;
    PauseBtnClick();
  }
  FRAScreen->SetSweeping(false);
  FollowRunState();
}

void TMainForm::SweepBtnClick() {
  AutoSweepBtn.FontColor = AutoSweepBtn.IsDown() ? clFuchsia : clPurple;
  SingleSweepBtn.FontColor = SingleSweepBtn.IsDown() ? clFuchsia : clPurple;
  const bool mode = AutoSweepBtn.IsDown() || SingleSweepBtn.IsDown();
  Engine.PublishControls();
  // A sweep starts with its mode; a switch of modes during one lets it go on.
  if (RunBtn.IsDown() && mode && !Engine.SweepActive) {
    Engine.RestartSweep();
  } else {
    Engine.CancelRestart();
  }
  const bool active = mode && RunBtn.IsDown();
  Engine.SweepActive = active;
  FRAScreen->GenMarkerMovable = !active;
  SwRstBtn.Enabled = active;
  PauseBtn.Enabled = active;
  if (!active) FRAScreen->SetSweeping(false);
}

namespace {

// Generator frequencies in Hz with the decimals the entry box shows them with.
std::string HzText(double f) { return Fixed(f, 15, 3) + " Hz"; }

// Why a typed range end that fits the band is refused, or "" when it is not:
// each end stays at least one generator step inside the other.
std::string RangeOrderRefusal(int tag, int32_t n, int32_t startWord, int32_t stopWord) {
  if (tag == kStartMarker && n >= stopWord) {
    const std::string why = "The start frequency must lie below the stop frequency, " +
                            HzText(TuningWordFreq(stopWord)) + ".\r\n";
    if (MarkerTuningWord(kLowestFreq) > stopWord - 1) return why + "Raise the stop first.";
    return why + "Accepted: 10 Hz to " + HzText(TuningWordFreq(stopWord - 1)) + ".";
  }
  if (tag == kStopMarker && n <= startWord) {
    const std::string why = "The stop frequency must lie above the start frequency, " +
                            HzText(TuningWordFreq(startWord)) + ".\r\n";
    if (startWord + 1 > MarkerTuningWord(kHighestFreq)) return why + "Lower the start first.";
    return why + "Accepted: " + HzText(TuningWordFreq(startWord + 1)) + " to 15 MHz.";
  }
  return "";
}

}  // namespace

void TMainForm::FSetBtnClick(int tag) {
  // The sweep stands still while the box is open. The hold goes with the box
  // whatever happened meanwhile: the end of a Single sweep may release Run
  // while it is open.
  std::optional<TEngine::THold> hold;
  if (RunBtn.IsDown()) hold.emplace(Engine);
  const std::string w = tag == kStartMarker ? "art " : "op ";
  std::string text = Fixed(FRAScreen->Markers[tag].Freq.load(), 15, 3);
  if (!dialogs_.InputQuery("Enter st" + w + "frequency value", "St" + w + "frequency value in Hz:", text)) return;
  const double f = FrequencyTextToHz(text).value_or(0.0);
  std::string refusal;
  if (!(f >= kLowestFreq && f <= kHighestFreq)) {
    refusal = kFrequencyRangeText;
  } else {
    refusal = RangeOrderRefusal(tag, MarkerTuningWord(f), FRAScreen->Markers[kStartMarker].TuningWord.load(),
                                FRAScreen->Markers[kStopMarker].TuningWord.load());
  }
  if (!refusal.empty()) {
    ShowError(dialogs_, std::string(kInvalidFrequencyText) + "\r\n" + refusal);
    if (OriginClicked) AboutMakerLabel.Caption = HiddenCredit();
    return;
  }
  FRAScreen->SetMarkerFreq(tag, f);
  // Before the hold ends, so the restart always empties the trace.
  if (RunBtn.IsDown()) {
    Engine.RestartSweep(TEngine::TTraceFate::Invalid);
    InvalidateTraceTools();
  } else {
    Engine.InvalidateTrace();
  }
}

void TMainForm::RLockBtnClick() {
  const bool locked = RLockBtn.IsDown();
  UpdateButtonColor(RLockBtn);
  FRAScreen->RangeUnlocked = !locked;
  FStartBtn.Enabled = !locked;
  FStopBtn.Enabled = !locked;
  ZoomAreaBtn.Enabled = (FreqCurBtn.IsDown() && !locked) || LvlCurBtn.IsDown();
  ZoomAreaBtn.FontColor = locked && FreqCurBtn.IsDown() && LvlCurBtn.IsDown() ? clRed : clPurple;
  ZoomAllBtn.FontColor = locked ? clRed : clPurple;
}

void TMainForm::SwGaugeBarChange() {
  char buf[32];
  std::snprintf(buf, sizeof buf, "Sweep time: %3d s", SwGaugeBar.Position.load());
  SwTimeLabel.Caption = buf;
  Engine.PublishControls();  // the trace's length follows the sweep time
}

void TMainForm::SwGaugeBarMoved() {
  SwGaugeBarChange();
  if (swGaugeBarPressed_) return;
  SwGaugeBarMouseDown(true);
  SwGaugeBarMouseUp(true);
}

void TMainForm::SwGaugeBarMouseDown(bool leftButton) {
  if (!leftButton) return;
  swGaugeBarPressed_ = true;
  if (RunBtn.IsDown() && !swGaugeBarHold_) swGaugeBarHold_.emplace(Engine);
}

void TMainForm::SwGaugeBarMouseUp(bool leftButton) {
  if (!leftButton) return;
  swGaugeBarPressed_ = false;
  if (RunBtn.IsDown()) {
    // Held to the end, so no tick steps the new trace before the restart.
    TEngine::THold hold(Engine);
    InvalidateTraceTools();
    Engine.AllocTrace();
    Engine.RestartSweep(TEngine::TTraceFate::Invalid);
  } else {
    Engine.InvalidateTrace();
  }
  swGaugeBarHold_.reset();
}

void TMainForm::SwRstBtnClick() { Engine.RestartSweep(); }

void TMainForm::PauseBtnClick() {
  UpdateButtonColor(PauseBtn);
  Engine.PublishControls();
}

void TMainForm::SineGaugeBarChange() {
  OutLevelLabel.Caption = OutputLevelText(SineGaugeBar.Position, Engine.Intercept, Engine.MaxSine);
  Engine.RequestLevel();
  MeasuringConditionsChanged();
}

void TMainForm::MeasuringConditionsChanged() {
  // A trace holds one output level and one probe setting, as it holds one
  // range and one sweep time: a sweep under way starts again with an emptied
  // trace, whose tools wait for it to complete; with Run up the next run
  // starts empty, and the finished trace keeps the conditions it was measured
  // at for its export. No hold is needed: the tick empties the trace itself
  // at its rewind, and the mark is set before the restart is asked for. The
  // compensation stays: its offsets do not depend on the level.
  KeepTraceConditions();
  if (RunBtn.IsDown()) WithdrawTraceTools();
  if (Engine.SweepActive) Engine.RestartSweep();
  shownConditions_ = {SineGaugeBar.Position.load(), ProbeBtn.IsDown()};
}

void TMainForm::KeepTraceConditions() {
  // Called before the change reaches the meter's conversion, so the
  // conversion read here is the one the trace was measured with.
  if (Engine.MarkTraceStale())
    traceConditions_ = {shownConditions_.levelCode, shownConditions_.probe,
                        CalibrationStateText(*this, true, shownConditions_.probe)};
}

TMainForm::TMeasuringConditions TMainForm::TraceConditions() const {
  return Engine.TraceStale ? traceConditions_ : TMeasuringConditions{SineGaugeBar.Position.load(), ProbeBtn.IsDown()};
}

std::string TMainForm::HiddenCredit() {
  // First byte: the seed; each further byte is XORed with the low byte of the
  // next state of a 32-bit linear congruential generator.
  static constexpr unsigned char kScrambled[] = {
      0x5A, 0xA2, 0xF9, 0x27, 0x58, 0xD4, 0xFE, 0xCA, 0x62, 0xCE, 0xA5, 0x20, 0xB6, 0x9F, 0x4D, 0x5E,
      0x46, 0xF5, 0xCC, 0x3A, 0x8A, 0x65, 0x94, 0xD7, 0x77, 0x69, 0x76, 0x06, 0x08, 0xEE, 0xE0, 0x67,
      0x98, 0x68, 0x1C, 0x02, 0xBA, 0xA6, 0x10, 0xA9, 0x8D, 0xAC, 0x0A, 0x17, 0x5F, 0x73, 0xBF, 0x77,
      0xAF, 0xCF, 0xEB, 0x12, 0xF0, 0x00, 0xE5, 0xAD, 0xC1, 0x45, 0x94, 0xB1, 0x36, 0x9F, 0x1E};
  uint32_t state = kScrambled[0];
  std::string text;
  for (size_t i = 1; i < sizeof kScrambled; ++i) {
    state = state * 1664525u + 1013904223u;
    text.push_back(static_cast<char>(kScrambled[i] ^ (state & 0xFF)));
  }
  return text;
}

}  // namespace selvane
