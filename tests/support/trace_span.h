// SPDX-License-Identifier: GPL-3.0-or-later
// A trace span from frequencies in Hz and a buffer from its levels, for
// tests that place traces by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "graph/trace_points.h"
#include "values/scales.h"

namespace selvane::test {

// A sweep of `n` points from `start` to `stop` Hz (unquantised ends).
inline TTraceSpan SpanHz(double start, double stop, size_t n) { return {FreqToPos(start), FreqToPos(stop), n, 0}; }

// A buffer holding the levels `v` (level units), in order.
inline TChBuffer Buffer(std::initializer_list<int32_t> v) {
  TChBuffer b = NewChBuffer(v.size(), 0);
  size_t i = 0;
  for (int32_t x : v) b->Set(i++, x);
  return b;
}

// Gives a channel that sweep for its buffer's points.
inline void SetSpanHz(TChannel& c, double start, double stop) {
  const size_t n = LengthOf(c.Data);
  SetSpan(c, SpanHz(start, stop, n), n);
}

}  // namespace selvane::test
