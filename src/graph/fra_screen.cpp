// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/fra_screen.h"

#include <algorithm>
#include <cmath>

#include "values/scales.h"

namespace selvane {

namespace {

constexpr TColor kChannelColors[2] = {0xFFFF00, 0xFF00FF};
constexpr TColor kCursorColors[2] = {0x00FF00, 0x00FFFF};

}  // namespace

// MinPos and MaxPos come first because SetMarkerFreq falls back on them for frequencies beyond the
// axis limits.
TFRAScreen::TFRAScreen() {
  MinPos = FreqToPos(QuantizeFreq(kLowestFreq));
  MaxPos = FreqToPos(QuantizeFreq(kHighestFreq));
  for (int i = 0; i < 2; ++i) Channels[i].Color = kChannelColors[i];
  Markers[kGenMarker].Color = 0x2700FF;
  SetMarkerFreq(kGenMarker, 1000);
  Markers[kStartMarker].Color = 0xC0C000;
  SetMarkerPos(kStartMarker, MinPos);  // the stop is still at 0 here, so the start lands at 0
  Markers[kStopMarker].Color = 0xC0C000;
  SetMarkerPos(kStopMarker, MaxPos);
  for (int i = 0; i < 4; ++i) {
    Cursors[i].Color = kCursorColors[i % 2];
    Cursors[i].Kind = i < 2 ? 1 : 2;
  }
  Cursors[kFreqCursorA].Pos = FreqToPos(QuantizeFreq(100));
  Cursors[kFreqCursorB].Pos = FreqToPos(QuantizeFreq(2000000));
  // Fractions count from the top: with the default range of +30 to -90 dB these two cursors stand
  // at 10 dB and -70 dB.
  Cursors[kLevelCursorA].Pos = 1.0 / 6.0;
  Cursors[kLevelCursorB].Pos = 5.0 / 6.0;
  // The size is still 1 x 1 here, so the pixel layout only becomes useful after SetSize and
  // another ComputeLayout.
  ComputeLayout();
}

// Start and stop cannot pass each other, so the order of calls matters: to move 0.2..0.3 to
// 0.5..0.6, set the stop first, or the start sticks at 0.3. Pos keeps the unrounded place, while
// the word and Freq are quantised.
void TFRAScreen::SetMarkerPos(int i, double p) {
  if (i < 0 || i > 2) return;
  // Written as a negation so that NaN also becomes 0.
  if (!(p >= 0)) p = 0;
  if (p > 1) p = 1;
  if (i == kStartMarker && p > Markers[kStopMarker].Pos.load()) p = Markers[kStopMarker].Pos.load();
  if (i == kStopMarker && p < Markers[kStartMarker].Pos.load()) p = Markers[kStartMarker].Pos.load();
  const int32_t n = MarkerTuningWord(PosToFreq(p));
  Markers[i].Pos.store(p);
  Markers[i].TuningWord.store(n);
  Markers[i].Freq.store(TuningWordFreq(n));
}

void TFRAScreen::MoveMarkerPos(int i, double increment) {
  if (i < 0 || i > 2) return;
  SetMarkerPos(i, Markers[i].Pos.load() + increment);
}

// Unlike SetMarkerPos, this does not hold start and stop in order; ViewOf copes with a reversed
// pair. NaN and negative frequencies leave the marker unchanged.
void TFRAScreen::SetMarkerFreq(int i, double f) {
  if (i < 0 || i > 2 || !(f >= 0)) return;
  const int32_t n = MarkerTuningWord(f);
  const double q = TuningWordFreq(n);
  Markers[i].TuningWord.store(n);
  Markers[i].Freq.store(q);
  double pos;
  if (q < QuantizeFreq(kLowestFreq)) {
    pos = MinPos;
  } else if (q > QuantizeFreq(kHighestFreq)) {
    pos = MaxPos;
  } else {
    // The axis begins at 10 Hz, whose log is 1, so 1000 Hz lies at 2 / AxisDecades.
    pos = static_cast<double>((std::log10(static_cast<long double>(f)) - 1) / AxisDecades);
  }
  Markers[i].Pos.store(pos);
}

// Only stores the size; the layout fields keep their old values until ComputeLayout runs.
void TFRAScreen::SetSize(int width, int height) {
  width_ = width;
  height_ = height;
}

// At 709 x 369 the plot is 663 wide and 273 high, from y = 23 to 296. PlotWidth must be set before
// ViewOf, which compares the range's steps with it.
void TFRAScreen::ComputeLayout() {
  const int w = width_, h = height_;
  PlotLeft = 23;
  PlotRight = w - 24;
  PlotTop = 23;
  BandY = h - 25;
  PlotBottom = BandY - 48;
  PlotWidth = PlotRight - PlotLeft + 1;
  PlotHeight = PlotBottom - PlotTop;
  RangeLineY = BandY - 29;
  FullPixPerDecade = PlotWidth / static_cast<double>(AxisDecades);
  PixPerLevel = PlotHeight / (static_cast<double>(LevelTop) - LevelBottom);
  ViewOf(ViewLogStart, ViewDecades);
}

bool TFRAScreen::ViewByWords() const {
  // A position lies up to half a generator step off its word's frequency: on
  // a range of fewer steps than the plot has columns that shows (on one step
  // it is the whole view), so there the view is the words' frequencies. On
  // wider ranges the two differ by less than half a column.
  const int64_t steps = static_cast<int64_t>(Markers[kStopMarker].TuningWord.load()) -
                        Markers[kStartMarker].TuningWord.load();
  // The floor of 1 keeps equal or reversed markers on the tuning words even when the plot has no
  // width, so ViewDecades never becomes zero or negative there.
  return steps < std::max(PlotWidth, 1);
}

void TFRAScreen::ViewOf(long double& logStart, long double& decades) const {
  if (!ViewByWords()) {
    const double start = Markers[kStartMarker].Pos.load(), stop = Markers[kStopMarker].Pos.load();
    logStart = AxisDecades * start + 1;
    decades = AxisDecades * (stop - start);
    return;
  }
  // At least 1, since the logarithm of a zero word would be infinite.
  const int32_t a = std::max<int32_t>(Markers[kStartMarker].TuningWord.load(), 1);
  const int32_t b = std::max<int32_t>(Markers[kStopMarker].TuningWord.load(), a + 1);  // reversed or equal: one step
  logStart = std::log10(static_cast<long double>(TuningWordFreq(a)));
  // The offset between the two logs is the log of the words' ratio, which avoids subtracting two
  // nearly equal numbers on a one-step view.
  decades = std::log10(static_cast<long double>(b) / a);
}

// `f` must be above 0. The view's scale is the one left by the last ComputeLayout, so moving a
// marker shows only after that.
int TFRAScreen::FreqToX(bool full, double f) const {
  const long double lg = std::log10(static_cast<long double>(f));
  if (full) return PlotLeft + RoundInt(static_cast<double>((lg - 1) * PlotWidth / AxisDecades));
  return PlotLeft + RoundInt(static_cast<double>((lg - ViewLogStart) * PlotWidth / ViewDecades));
}

int TFRAScreen::PosToX(long double fraction) const {
  return PlotLeft + RoundInt(static_cast<double>(PlotWidth * fraction));
}

int TFRAScreen::LevelFracToY(long double fraction) const {
  return PlotTop + RoundInt(static_cast<double>(PlotHeight * fraction));
}

// Takes level units, not dB. At the designed size and default range, 0 lies 68.25 pixels below the
// plot's top, at y = 91.
int TFRAScreen::LevelToY(double level) const {
  const double g = LevelTop * PixPerLevel + PlotTop;
  return RoundInt(g - level * PixPerLevel);
}

double TFRAScreen::CursorFreq(double p) const {
  const double f = static_cast<double>(std::pow(10.0L, ViewDecades * p + ViewLogStart));
  const double lo = Markers[kStartMarker].Freq.load(), hi = Markers[kStopMarker].Freq.load();
  // Rounding and the markers' unquantised positions can put an end slightly outside the swept
  // range. The test also guards std::clamp, which needs its bounds in order.
  return lo < hi ? std::clamp(f, lo, hi) : f;
}

// Returns dB, while LevelToY takes level units, so the result needs a factor of 100000 before it
// goes there.
double TFRAScreen::CursorLevel(double q) const {
  return (LevelTop + (static_cast<double>(LevelBottom) - LevelTop) * q) / 100000.0;
}

// An unknown output level must not be subtracted as if it were a number, so such a trace gets 0.
int32_t TFRAScreen::ShiftForOutput(int32_t outputLevel) const {
  return Reference == TLevelReference::ReOutput && outputLevel != kEmptyPoint ? outputLevel : 0;
}

}  // namespace selvane
