// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/peak_finder.h"

#include <cmath>
#include <vector>

#include "graph/trace_points.h"

namespace selvane {

TPeakResult FindPeak(const TChArray& data, const TTraceSpan& span) {
  TPeakResult r;
  // A trace swept downward (start typed above stop) is not drawn either.
  if (!IsCompleteTrace(data) || !(span.stopPos > span.startPos)) return r;
  const size_t n = data.Size();
  // Read once: the timer thread may be storing a repeated sweep meanwhile.
  std::vector<int32_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = data.Get(i);
  size_t top = 0, bottom = 0;
  for (size_t i = 1; i < n; ++i) {
    if (v[i] > v[top]) top = i;
    if (v[i] < v[bottom]) bottom = i;
  }
  r.found = true;
  r.maxIndex = top;
  r.maxLevel = v[top];
  r.minLevel = v[bottom];
  r.maxFreq = PointFreq(span, top);
  r.count = n;
  r.throughMeter = span.throughMeter;
  r.spacing = std::log(PointFreq(span, n - 1) / PointFreq(span, 0)) / static_cast<double>(n - 1);
  const double threshold = static_cast<double>(v[top]) - kHalfPowerDrop;

  // The nearest point at or below the threshold on each side, then the
  // straight line to its neighbour toward the maximum, which lies above it.
  for (size_t j = top; j-- > 0;) {
    if (v[j] <= threshold) {
      r.lowSlope = static_cast<double>(v[j + 1]) - v[j];
      r.lowIndex = static_cast<double>(j) + (threshold - v[j]) / r.lowSlope;
      break;
    }
  }
  for (size_t j = top + 1; j < n; ++j) {
    if (v[j] <= threshold) {
      r.highSlope = static_cast<double>(v[j - 1]) - v[j];
      r.highIndex = static_cast<double>(j) - (threshold - v[j]) / r.highSlope;
      break;
    }
  }
  if (r.lowIndex) r.lowFreq = FreqAtIndex(span, *r.lowIndex, n);
  if (r.highIndex) r.highFreq = FreqAtIndex(span, *r.highIndex, n);
  if (r.lowFreq && r.highFreq && *r.highFreq > *r.lowFreq) {
    r.centreFreq = std::sqrt(*r.lowFreq * *r.highFreq);
    r.bandwidth = *r.highFreq - *r.lowFreq;
    r.q = *r.centreFreq / *r.bandwidth;
  }
  return r;
}

}  // namespace selvane
