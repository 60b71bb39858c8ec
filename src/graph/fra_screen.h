// SPDX-License-Identifier: GPL-3.0-or-later
// The graph object's model: markers, channels, cursors, level range, layout
// and coordinate conversions. Qt-free; the drawing lives beside it.
// Window thread, except the fields the sweep writes from the timer thread
// (marker 0, CurPoint, Sweeping, the live channel's frequencies), which are
// atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "graph/ch_buffer.h"
#include "graph/difference_trace.h"
#include "graph/reference_traces.h"
#include "graph/level_reference.h"
#include "graph/shown_mask.h"
#include "values/colors.h"

namespace selvane {

// The indices of TFRAScreen's markers, channels and cursors.
inline constexpr int kGenMarker = 0;    // the generator's frequency, stepped by the sweep
inline constexpr int kStartMarker = 1;  // the sweep range's ends
inline constexpr int kStopMarker = 2;
inline constexpr int kLiveChannel = 0;  // the trace the sweep measures
inline constexpr int kOverlayChannel = 1;
inline constexpr int kFreqCursorA = 0;  // the two vertical (frequency) cursors
inline constexpr int kFreqCursorB = 1;
inline constexpr int kLevelCursorA = 2;  // the two horizontal (level) cursors
inline constexpr int kLevelCursorB = 3;

// The graph's picture at the window's designed size, in pixels.
inline constexpr int kGraphWidth = 709;
inline constexpr int kGraphHeight = 369;

struct TChannel {
  TColor Color = 0;
  bool Visible = false;
  TChBuffer Data;
  std::atomic<double> StartFreq{0};  // Hz, frequency of point 0
  std::atomic<double> StopFreq{0};   // Hz, frequency of the last point
  // Where the points were measured (see trace_points.h): the unquantised
  // start and stop positions of their sweep, its number of points, and which
  // of its points is point 0 here (an overlay may cover part of a sweep).
  std::atomic<double> StartPos{0}, StopPos{0};
  std::atomic<int32_t> SweepPoints{0}, FirstPoint{0};
  // Measured through the meter path (else by the Demo, or unknown, as for a
  // trace loaded from a file). Written by the sweep's start on the timer
  // thread too.
  std::atomic<bool> ThroughMeter{false};
  // The meter's reports over the sweep that completed the trace (see
  // TMeterSeen): written by the timer thread at the sweep's end.
  std::atomic<int32_t> MeterFresh{0};
  std::atomic<double> MeterLag{-1};
  // The generator's output level the points were measured at, in level
  // units of dB re 1 Vrms; kEmptyPoint where it is not known (a table loaded
  // from a file). Window thread.
  int32_t OutputLevel = kEmptyPoint;
};

struct TFreqMarker {
  TColor Color = 0;
  std::atomic<double> Pos{0};          // on the full normalised axis
  std::atomic<double> Freq{0};         // Hz, quantised
  std::atomic<int32_t> TuningWord{0};  // 1..0x7FFFFFF
};

struct TGraphCursor {
  TColor Color = 0;
  bool Visible = false;
  double Pos = 0;    // fraction of the plot area, 0 left/top .. 1 right/bottom
  uint8_t Kind = 0;  // 1 vertical (frequency), 2 horizontal (level)
};

// Which cursor a pointer is over: Kind 0 none, 1 vertical, 2 horizontal.
struct TCursorHit {
  uint8_t Kind = 0;
  int32_t Index = -1;
  bool operator==(const TCursorHit&) const = default;
};

// A point of a curve drawn over the traces: frequency (Hz), level (dB).
struct TCurvePoint {
  double freq = 0;
  double level = 0;
};

// What the "Peak" button found, with the cursor places, view and level range
// it was found for: the readout row shows it while they stay so.
struct TPeakMark {
  bool Set = false;
  double CursorPos[4] = {0, 0, 0, 0};
  double ViewStart = 0, ViewStop = 0;  // marker positions
  int32_t LevelTop = 0, LevelBottom = 0;
  uint64_t TraceSum = 0;  // TraceFingerprint of the live trace Peak read
  uint64_t TraceId = 0;   // TraceIdentity of it
  int32_t Shift = 0;      // ShiftOf the live trace Peak read
  // Peak follows the repeated sweeps: the result stands for the last complete
  // one while the next is drawn, so only the trace's identity must stay.
  bool Follow = false;
  std::string Text;
  std::string Note;                   // why the figures cannot be trusted; empty when they can
  std::string Fit;                    // the fitted resonance's figures, above Text; empty without
  std::vector<TCurvePoint> FitCurve;  // the fitted true response, for drawing
};

class TFRAScreen {
 public:
  TFRAScreen();
  virtual ~TFRAScreen() = default;

  void SetSweeping(bool v) { Sweeping.store(v); }
  void SetPointIndex(int32_t i) { CurPoint.store(i); }
  void SetMarkerPos(int index, double p);
  void MoveMarkerPos(int index, double increment);
  void SetMarkerFreq(int index, double f);

  // Cursors and zoom (window thread). X and Y are picture pixels.
  void ShowCursors(bool vertical, bool horizontal);
  // A press in the band (H - 36 .. H - 20) over a marker that may move.
  bool HitMarker(int x, int y, bool& inBand, int& index) const;
  bool HitCursor(int x, int y, TCursorHit& hit) const;
  void SetMarkerX(int index, int x);
  void MoveCursor(int index, int x, int y);
  bool ZoomToFreqCursors();
  bool ZoomFreqAll();
  bool ZoomFitFreq();
  void ZoomToLevelCursors();
  void ZoomLevelAll();
  void ZoomFitLevel();
  // The level range fitted to levels lo .. hi (level units, lo < hi) as Zoom
  // fit does it: a fiftieth of the span beyond each; a trace flat within
  // 2 x FlatFitMargin gets FlatFitMargin above and below its middle.
  void FitLevelRange(int32_t lo, int32_t hi);
  // Frequency f (Hz) lies in the view: between its ends, or within the
  // quantisation of an end marker (a point measured at the end marker's
  // frequency may lie half a generator step beyond the end's position).
  bool FreqInView(double f) const;
  // Widens the view, never narrows it, until frequencies lo .. hi (Hz) lie
  // inside it with a twentieth of the new span to spare, but not beyond
  // limitLo .. limitHi (Hz, outside lo .. hi); true when it changed.
  bool WidenFreqView(double lo, double hi, double limitLo, double limitHi);

  // Pixel size of the picture; the layout follows it.
  void SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  void ComputeLayout();
  // log10 of the view's start frequency and the view's width in decades: the
  // start and stop markers' positions, or on a range narrower than the plot
  // in generator steps their tuning words' frequencies, so that the view is
  // the range the sweep measures down to a single step.
  void ViewOf(long double& logStart, long double& decades) const;
  bool ViewByWords() const;
  int FreqToX(bool full, double f) const;
  int PosToX(long double fraction) const;
  int LevelFracToY(long double fraction) const;
  int LevelToY(double level) const;
  // The frequency of a vertical cursor at fraction p of the view, in Hz,
  // never outside the range between the start and stop markers.
  double CursorFreq(double p) const;
  // The level of a horizontal cursor at fraction q, in dB.
  double CursorLevel(double q) const;
  // What a trace's stored levels (dB re 1 V as measured) lose to be shown
  // in the level reference shown, in level units: its output level re
  // output (`outputLevel`, TChannel::OutputLevel), 0 re 1 V and for a trace
  // of unknown output level (shown as it stands).
  int32_t ShiftForOutput(int32_t outputLevel) const;
  int32_t ShiftOf(const TChannel& c) const { return ShiftForOutput(c.OutputLevel); }

  // The level axis, the cursors' and Peak's levels, and the masks follow it.
  TLevelReference Reference = TLevelReference::ReOneVolt;
  // The limit mask shown with its verdict; no mask while its `mask` is null.
  TShownMask Mask;

  TColor BackColor = clNavy;
  TColor FontColor = clSilver;
  TFreqMarker Markers[3];  // kGenMarker, kStartMarker, kStopMarker
  TChannel Channels[2];    // kLiveChannel, kOverlayChannel
  bool GenMarkerMovable = true;
  bool RangeUnlocked = true;
  TGraphCursor Cursors[4];  // kFreqCursorA, kFreqCursorB, kLevelCursorA, kLevelCursorB
  int32_t LevelTop = 3000000;
  int32_t LevelBottom = -9000000;
  std::atomic<int32_t> CurPoint{0};
  std::atomic<bool> Sweeping{false};

  // Layout and view, recomputed by ComputeLayout.
  int PlotLeft = 23, PlotRight = 0, PlotTop = 23, BandY = 0, PlotBottom = 0;
  int PlotWidth = 0, PlotHeight = 0, RangeLineY = 0;
  double FullPixPerDecade = 0, PixPerLevel = 0;
  long double ViewLogStart = 0, ViewDecades = 0;

  double MinPos = 0, MaxPos = 0;  // positions of QuantizeFreq(kLowestFreq) and QuantizeFreq(kHighestFreq)
  int32_t TraceMin = 0x7FFFFFFF, TraceMax = -0x7FFFFFFF;  // left by the trace drawing
  // 1 dB in level units: a flat trace fitted into +-1 dB sits midway between
  // two labelled 1 dB grid lines, which name its level.
  static constexpr int32_t FlatFitMargin = 100000;
  bool FreqFitZoom = false;   // the view was last set by ZoomFitFreq
  bool LevelFitZoom = false;  // the level range was last set by ZoomFitLevel
  TPeakMark PeakMark;
  // The fitted curve is drawn over the traces while the Peak mark applies.
  bool ShowFitCurve = false;

  // Stored traces beside the live one, and the difference view's trace: the
  // live trace less the chosen reference (UpdateDifference keeps it).
  TReferenceTraces References;
  TChannel Difference;
  TDifferenceCache DifferenceCache;
  bool DifferenceShown() const { return References.Difference().has_value(); }
  // The trace the cursors, Peak and Zoom fit read: in the difference view
  // the difference, else the live trace.
  const TChannel& ReadTrace() const { return DifferenceShown() ? Difference : Channels[kLiveChannel]; }

 private:
  int width_ = 1, height_ = 1;
};

}  // namespace selvane
