// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/trace_points.h"

#include <algorithm>
#include <cmath>

#include "values/scales.h"

namespace selvane {

namespace {

// The frequency marker 0 gets at position p (TFRAScreen::SetMarkerPos): the
// position clamped to the axis, its tuning word, that word's frequency.
double GeneratorFreqAt(double p) {
  if (!(p >= 0)) p = 0;
  if (p > 1) p = 1;
  return TuningWordFreq(MarkerTuningWord(PosToFreq(p)));
}

}  // namespace

TTraceSpan SpanOf(const TChannel& c) {
  return {c.StartPos.load(), c.StopPos.load(), static_cast<size_t>(std::max(0, c.SweepPoints.load())),
          static_cast<size_t>(std::max(0, c.FirstPoint.load())), c.ThroughMeter.load()};
}

TMeterSeen MeterSeenOf(const TChannel& c) { return {c.MeterFresh.load(), c.MeterLag.load()}; }

void SetSpan(TChannel& c, const TTraceSpan& span, size_t count) {
  c.StartPos = span.startPos;
  c.StopPos = span.stopPos;
  c.SweepPoints = static_cast<int32_t>(span.sweepPoints);
  c.FirstPoint = static_cast<int32_t>(span.firstPoint);
  c.ThroughMeter = span.throughMeter;
  c.StartFreq = PointFreq(span, 0);
  c.StopFreq = PointFreq(span, count > 0 ? count - 1 : 0);
}

bool SameSweep(const TTraceSpan& a, const TTraceSpan& b) {
  return a.startPos == b.startPos && a.stopPos == b.stopPos && a.sweepPoints == b.sweepPoints;
}

double SweepStepOf(double startPos, double stopPos, size_t points) {
  if (points < 2) return 0;
  return (stopPos - startPos) * 50 / (static_cast<double>(points - 1) * 50.0);
}

double PointPos(const TTraceSpan& span, size_t j) {
  const double step = SweepStepOf(span.startPos, span.stopPos, span.sweepPoints);
  return span.startPos + static_cast<double>(span.firstPoint + j) * step;
}

double PointFreq(const TTraceSpan& span, size_t j) { return GeneratorFreqAt(PointPos(span, j)); }

std::optional<double> PointIndexOf(const TTraceSpan& span, size_t count, double f) {
  if (count < 2 || !(span.stopPos > span.startPos) || !(f > 0)) return std::nullopt;
  const size_t last = count - 1;
  const double first = PointFreq(span, 0), end = PointFreq(span, last);
  // Within half a generator step of an end is at that end: the generator
  // could produce nothing nearer (a cursor on the view's unquantised edge).
  const double halfStep = ClockHz() / TuningScale / 2;
  if (!(f >= first - halfStep && f <= end + halfStep)) return std::nullopt;
  if (f >= end) return static_cast<double>(last);
  f = std::fmax(f, first);
  // The frequencies never fall from point to point (several may share one
  // tuning step): the last point at or below f, and the next one above it.
  size_t lo = 0, hi = last;
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    (PointFreq(span, mid) <= f ? lo : hi) = mid;
  }
  const double a = PointFreq(span, lo), b = PointFreq(span, hi);
  if (!(b > a)) return static_cast<double>(lo);
  return static_cast<double>(lo) + std::log(f / a) / std::log(b / a);
}

double FreqAtIndex(const TTraceSpan& span, double u, size_t count) {
  if (count < 2 || !(u > 0)) return PointFreq(span, 0);
  if (!(u < static_cast<double>(count - 1))) return PointFreq(span, count - 1);
  const size_t j = static_cast<size_t>(u);
  const double t = u - static_cast<double>(j);
  const double a = PointFreq(span, j);
  if (t == 0) return a;
  return a * std::pow(PointFreq(span, j + 1) / a, t);
}

std::optional<double> LevelAt(const TChArray& data, const TTraceSpan& span, double f) {
  const std::optional<double> u = PointIndexOf(span, data.Size(), f);
  if (!u) return std::nullopt;
  const size_t j = static_cast<size_t>(*u);
  const int32_t a = data.Get(j);
  if (a == kEmptyPoint) return std::nullopt;
  const double t = *u - static_cast<double>(j);
  if (j + 1 >= data.Size() || t == 0) return a;
  const int32_t b = data.Get(j + 1);
  if (b == kEmptyPoint) return std::nullopt;
  return a + (static_cast<double>(b) - a) * t;
}

bool IsCompleteTrace(const TChArray& data) {
  if (data.Size() < 2) return false;
  for (size_t i = 0; i < data.Size(); ++i)
    if (data.Get(i) == kEmptyPoint) return false;
  return true;
}

}  // namespace selvane
