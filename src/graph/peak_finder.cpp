#include "graph/peak_finder.h"

#include <cmath>
#include <vector>

#include "graph/trace_points.h"
#include "values/value_texts.h"

namespace selvane {

namespace {

std::string QText(double q) {
  const int decimals = q < 10 ? 3 : q < 100 ? 2 : q < 1000 ? 1 : 0;
  return Fixed(q, 4, decimals);
}

}  // namespace

TPeakResult FindPeak(const TChArray& data, const TTraceSpan& span) {
  TPeakResult r;
  // A trace swept downward (start typed above stop) is not drawn either.
  if (!IsCompleteTrace(data) || !(span.stopPos > span.startPos)) return r;
  const size_t n = data.Size();
  // Read once: the timer thread may be storing a repeated sweep meanwhile.
  std::vector<int32_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = data.Get(i);
  size_t top = 0;
  for (size_t i = 1; i < n; ++i)
    if (v[i] > v[top]) top = i;
  r.found = true;
  r.maxIndex = top;
  r.maxLevel = v[top];
  r.maxFreq = PointFreq(span, top);
  const double threshold = static_cast<double>(v[top]) - kHalfPowerDrop;

  // The nearest point at or below the threshold on each side, then the
  // straight line to its neighbour toward the maximum, which lies above it.
  for (size_t j = top; j-- > 0;) {
    if (v[j] <= threshold) {
      r.lowIndex = static_cast<double>(j) + (threshold - v[j]) / (static_cast<double>(v[j + 1]) - v[j]);
      break;
    }
  }
  for (size_t j = top + 1; j < n; ++j) {
    if (v[j] <= threshold) {
      r.highIndex = static_cast<double>(j) - (threshold - v[j]) / (static_cast<double>(v[j - 1]) - v[j]);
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

std::string PeakText(const TPeakResult& r) {
  if (!r.found) return "";
  if (r.centreFreq)
    return "f0 = " + FreqToText(1, *r.centreFreq) + "  BW = " + FreqToText(1, *r.bandwidth) + "  Q = " + QText(*r.q);
  if (r.highFreq) return "Upper -3 dB point " + FreqToText(1, *r.highFreq) + ", none below the sweep";
  if (r.lowFreq) return "Lower -3 dB point " + FreqToText(1, *r.lowFreq) + ", none above the sweep";
  return "No -3 dB point in the sweep";
}

}  // namespace selvane
