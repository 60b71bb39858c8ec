// "Peak": the horizontal cursors on the live trace's maximum and 3 dB below
// it, the vertical cursors on the -3 dB points either side (on the trace's
// end where it has none), and the result in the readout row. Window thread.
#include <algorithm>
#include <cmath>

#include "form/main_form.h"
#include "graph/cursor_readouts.h"
#include "graph/peak_finder.h"

namespace selvane {

void TMainForm::PeakBtnClick() {
  TFRAScreen& s = *FRAScreen;
  const TChannel& live = s.Channels[0];
  if (!live.Data) return;
  const double start = live.StartFreq, stop = live.StopFreq;
  const TPeakResult r = FindPeak(*live.Data, SpanOf(live));
  if (!r.found) {
    dialogs_.Message(TMsgKind::Information, "Peak needs a complete trace.");
    return;
  }
  // A cursor cannot show a level outside the range: fit the range to the
  // trace first (from the extremes the last drawing left).
  const double top = r.maxLevel, half = static_cast<double>(r.maxLevel) - kHalfPowerDrop;
  if (top > s.LevelTop || half < s.LevelBottom) s.ZoomFitLevel();
  s.ComputeLayout();
  // Lines stay inside the plot; should the range still miss a level, its cursor sits on the edge.
  const double span = static_cast<double>(s.LevelTop) - s.LevelBottom;
  auto levelPos = [&](double level) { return std::clamp((s.LevelTop - level) / span, 0.0, 1.0); };
  auto freqPos = [&](double f) {
    return std::clamp(static_cast<double>((std::log10(static_cast<long double>(f)) - s.ViewLogStart) / s.ViewDecades),
                      0.0, 1.0);
  };
  s.Cursors[2].Pos = levelPos(top);
  s.Cursors[3].Pos = levelPos(half);
  s.Cursors[0].Pos = freqPos(r.lowFreq.value_or(start));
  s.Cursors[1].Pos = freqPos(r.highFreq.value_or(stop));
  FreqCurBtn.Down = true;
  LvlCurBtn.Down = true;
  UpdateButtonColor(LvlCurBtn);
  CurBtnClick(FreqCurBtn);
  SetPeakMark(s, PeakText(r));
}

}  // namespace selvane
