// SPDX-License-Identifier: GPL-3.0-or-later
// Any trace table text: no crash, no sanitizer report; what the reader
// accepts is a usable trace, and fitting it onto a sweep gives levels in
// range or a reason.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "graph/trace_csv.h"
#include "graph/trace_points.h"
#include "graph/trace_table.h"
#include "values/scales.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace selvane;
  const TTraceCsvRead r = ParseTraceCsv(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!r.error.empty()) {
    if (!r.points.empty() || r.error.rfind("Line ", 0) != 0) std::abort();
    return 0;
  }
  if (r.points.size() < 2 || r.points.size() > kMaxTraceCsvPoints) std::abort();
  for (size_t i = 0; i < r.points.size(); ++i) {
    const TTracePoint& p = r.points[i];
    if (!(p.freq > 0) || !std::isfinite(p.freq) || !(std::fabs(p.db) <= kMaxTraceCsvDb)) std::abort();
    if (i > 0 && p.freq < r.points[i - 1].freq) std::abort();
  }
  if (r.points.front().freq == r.points.back().freq) std::abort();
  // The default sweep: 10 Hz to 15 MHz, 201 points.
  const TOverlayFit fit = FitOntoSweep(r.points, TTraceSpan{FreqToPos(10), FreqToPos(15000000), 201, 0});
  if (fit.error.empty() == !fit.data) std::abort();
  if (fit.data) {
    if (LengthOf(fit.data) < 2 || LengthOf(fit.data) > 201 || fit.span.firstPoint + LengthOf(fit.data) > 201)
      std::abort();
    const int32_t limit = static_cast<int32_t>(kMaxTraceCsvDb * 100000);
    for (size_t i = 0; i < fit.data->Size(); ++i)
      if (fit.data->Get(i) < -limit || fit.data->Get(i) > limit) std::abort();
  }
  return 0;
}
