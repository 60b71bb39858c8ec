// SPDX-License-Identifier: GPL-3.0-or-later
// Any limit mask text: no crash, no sanitizer report; an accepted mask has
// rows in frequency order with limits in range, and its verdict on a trace
// is one of its own numbers, with or without the end rows' reach; a refused
// mask names no level reference.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "graph/limit_mask.h"
#include "graph/trace_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace selvane;
  const TLimitMask m = ParseLimitMask(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!m.error.empty()) {
    if (!m.rows.empty() || m.reference || m.error.rfind("Line ", 0) != 0) std::abort();
    return 0;
  }
  if (m.rows.empty() || m.rows.size() > kMaxLimitMaskRows) std::abort();
  for (size_t i = 0; i < m.rows.size(); ++i) {
    const TMaskRow& r = m.rows[i];
    if (!(r.freq > 0) || !std::isfinite(r.freq) || (!r.upper && !r.lower)) std::abort();
    if (i > 0 && r.freq < m.rows[i - 1].freq) std::abort();
    for (const auto& l : {r.upper, r.lower})
      if (l && !(std::fabs(*l) <= kMaxTraceCsvDb)) std::abort();
    if (r.upper && r.lower && *r.upper < *r.lower) std::abort();
  }
  // A flat trace over the band, and the verdict's limits.
  std::vector<TMaskPoint> trace;
  for (int k = 0; k <= 200; ++k) trace.push_back({10 * std::pow(1500000.0, k / 200.0), 0});
  // With and without the end rows' reach of one generator step: reaching
  // further checks no fewer points, and the mask reaches the band if it
  // checked one.
  const TMaskVerdict v = EvaluateMask(m, trace), w = EvaluateMask(m, trace, 0.19);
  for (const TMaskVerdict& x : {v, w}) {
    if (x.outside > x.checked || x.checked > trace.size() || x.points != trace.size()) std::abort();
    if (x.checked > 0 && !(std::fabs(x.worstMarginDb) <= 2 * kMaxTraceCsvDb)) std::abort();
    if (x.checked > 0 && !MaskReaches(m, trace.front().freq, trace.back().freq, 0.19)) std::abort();
  }
  if (w.checked < v.checked) std::abort();
  return 0;
}
