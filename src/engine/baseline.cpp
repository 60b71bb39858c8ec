// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/baseline.h"

#include <vector>

#include "values/scales.h"

namespace selvane {

// Finds the level where a trace spends most of its points, by sorting the values into 0.1 dB bins
// and averaging the fullest ones. The first pass finds the range and the second fills the bins. An
// empty trace leaves the span negative, so the bin count fails its check and 0 is returned.
int32_t BaselineOf(const TChArray& values) {
  int64_t min = 2147483647, max = -2147483647;
  for (size_t i = 0; i < values.Size(); ++i) {
    const int64_t v = values.Get(i);
    if (v < min) min = v;
    if (v > max) max = v;
  }
  const int64_t span = max - min;
  // The spare bins leave room for rounding up: a span of 16000 gives 3 bins, and its top value
  // lands in bin 2.
  const int32_t nb = TruncInt(static_cast<double>(span) * 10 / 100000) + 2;
  if (nb < 1 || nb > 1200) return 0;

  // A bin's count and the exact sum of its values are all the result needs.
  std::vector<int32_t> count(nb, 0);
  std::vector<double> sum(nb, 0.0);
  for (size_t i = 0; i < values.Size(); ++i) {
    const int64_t v = values.Get(i);
    const int32_t k = RoundInt(static_cast<double>(v - min) * 10 / 100000);
    ++count[k];
    sum[k] += static_cast<double>(v);
  }
  int32_t top = 0;
  for (int32_t c : count) top = c > top ? c : top;
  const int32_t threshold = RoundInt(top * 0.9);
  double total = 0;
  int64_t cnt = 0;
  for (int32_t k = 0; k < nb; ++k) {
    if (count[k] >= threshold) {
      total += sum[k];
      cnt += count[k];
    }
  }
  // The fullest bin always meets the threshold, so the count is not zero.
  return RoundInt(total / static_cast<double>(cnt));
}

}  // namespace selvane
