// SPDX-License-Identifier: GPL-3.0-or-later
// "Peak": the horizontal cursors on the live trace's maximum and 3 dB below
// it, the vertical cursors on the -3 dB points either side (on the trace's
// end where it has none), and the result in the readout row. Pressed while
// Auto runs, it stays down and follows each completed sweep. Window thread.
#include <algorithm>
#include <cmath>

#include "form/main_form.h"
#include "graph/cursor_readouts.h"
#include "graph/difference_trace.h"
#include "graph/peak_finder.h"
#include "fit/fit_text.h"
#include "fit/resonance_fit.h"
#include "graph/peak_text.h"
#include "graph/trace_points.h"

namespace selvane {

void TMainForm::PeakBtnClick() {
  // Pressed again while it follows: it lets go, and the result stays only
  // while the trace it was found on does.
  if (!PeakBtn.IsDown()) {
    EndPeakFollow();
    return;
  }
  const bool follow = RunBtn.IsDown() && AutoSweepBtn.IsDown();
  if (!ApplyPeak(follow)) {
    EndPeakFollow();
    dialogs_.Message(TMsgKind::Information, "Peak needs a complete trace.");
    return;
  }
  if (!follow) PeakBtn.Down = false;
  UpdateButtonColor(PeakBtn);
}

void TMainForm::FitCurveBtnClick() {
  FRAScreen->ShowFitCurve = FitCurveBtn.IsDown();
  UpdateButtonColor(FitCurveBtn);
}

void TMainForm::FollowPeak() {
  if (!PeakBtn.IsDown()) return;
  // A cursor moved, or the view or the level range changed: the user took over.
  if (!PeakMarkApplies(*FRAScreen) || !ApplyPeak(true)) EndPeakFollow();
}

void TMainForm::EndPeakFollow() {
  PeakBtn.Down = false;
  UpdateButtonColor(PeakBtn);
  FRAScreen->PeakMark.Follow = false;
}

bool TMainForm::PeakStands() const {
  return PeakBtn.IsDown() && RunBtn.IsDown() && AutoSweepBtn.IsDown() && PeakMarkApplies(*FRAScreen);
}

bool TMainForm::ApplyPeak(bool follow) {
  TFRAScreen& s = *FRAScreen;
  // In the difference view Peak reads the difference.
  UpdateDifference(s);
  const TChannel& live = s.ReadTrace();
  if (!live.Data) return false;
  const double start = live.StartFreq, stop = live.StopFreq;
  // One reading of the trace for both the crossings and the fit: a sweep
  // that runs on may store points meanwhile.
  const TChBuffer trace = live.Data->Copy();
  const TTraceSpan traceSpan = SpanOf(live);
  const TPeakResult r = FindPeak(*trace, traceSpan);
  if (!r.found) return false;
  // The fit of the resonance through the meter path first, the crossings beside it.
  const TResonanceFit fit = FitResonance(*trace, traceSpan, MeterSeenOf(live));
  // A cursor cannot show a level outside the range: fit the range to the
  // trace and the half-power level first, and to the fitted curve's top
  // where it is shown (the true top lies above the trace's).
  // The cursors' levels in the reference shown.
  const int32_t shift = s.ShiftOf(live);
  const int32_t top = r.maxLevel - shift, half = top - kHalfPowerDrop;
  const int32_t curveTop = fit.ok && s.ShowFitCurve
                               ? std::max(top, static_cast<int32_t>(std::lround(fit.topDb * 100000)) - shift)
                               : top;
  if (curveTop > s.LevelTop || half < s.LevelBottom) s.FitLevelRange(std::min(r.minLevel - shift, half), curveTop);
  // Nor a frequency outside the view: widen it to both cursors' frequencies
  // while that changes only the picture (with Run down it would restart the
  // sweep; a locked range stays).
  const double lowFreq = r.lowFreq.value_or(start), highFreq = r.highFreq.value_or(stop);
  if (!RunBtn.IsDown() && !RLockBtn.IsDown() && s.WidenFreqView(lowFreq, highFreq, start, stop))
    Engine.InvalidateTrace();  // the range no longer matches the trace, as after a zoom
  s.ComputeLayout();
  const double span = static_cast<double>(s.LevelTop) - s.LevelBottom;
  auto levelPos = [&](double level) { return std::clamp((s.LevelTop - level) / span, 0.0, 1.0); };
  auto freqPos = [&](double f) {
    return static_cast<double>((std::log10(static_cast<long double>(f)) - s.ViewLogStart) / s.ViewDecades);
  };
  const double lowPos = freqPos(lowFreq), highPos = freqPos(highFreq);
  const bool outside = !s.FreqInView(lowFreq) || !s.FreqInView(highFreq);
  s.Cursors[kLevelCursorA].Pos = levelPos(top);
  s.Cursors[kLevelCursorB].Pos = levelPos(half);
  s.Cursors[kFreqCursorA].Pos = std::clamp(lowPos, 0.0, 1.0);
  s.Cursors[kFreqCursorB].Pos = std::clamp(highPos, 0.0, 1.0);
  FreqCurBtn.Down = true;
  LvlCurBtn.Down = true;
  UpdateButtonColor(LvlCurBtn);
  CurBtnClick(FreqCurBtn);
  TPeakLines lines = PeakLines(r, fit);
  if (outside) lines.note += std::string(lines.note.empty() ? "" : "  ") + "A -3 dB point lies outside the view.";
  SetPeakMark(s, lines.text, lines.note, follow);
  s.PeakMark.Fit = lines.fit;
  // The fitted true response over the points it was fitted to (beyond them
  // nothing says the device follows it), within the view, as many points as
  // the plot is wide.
  const size_t width = static_cast<size_t>(std::clamp(s.PlotRight - s.PlotLeft, 2, 4000));
  s.PeakMark.FitCurve.clear();
  if (fit.ok) {
    const double fitLow = PointFreq(traceSpan, fit.firstPoint);
    const double fitHigh = PointFreq(traceSpan, fit.firstPoint + fit.points - 1);
    s.PeakMark.FitCurve = FittedCurve(fit, std::max(s.CursorFreq(0), fitLow), std::min(s.CursorFreq(1), fitHigh),
                                      width);
  }
  return true;
}

}  // namespace selvane
