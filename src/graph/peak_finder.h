// SPDX-License-Identifier: GPL-3.0-or-later
// The peak of a complete trace and its -3 dB points, for the "Peak" button.
// Crossings are interpolated straight between the two points that straddle
// maximum - 3 dB (linear in dB over log frequency). Pure; window thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "graph/ch_buffer.h"
#include "graph/trace_points.h"

namespace selvane {

// The half-power drop, 10 log10(2) = 3.0103 dB, in level units: the "-3 dB"
// points of a band-pass are its half-power points, for which Q = f0 / bandwidth
// holds exactly.
inline constexpr int32_t kHalfPowerDrop = 301030;

struct TPeakResult {
  bool found = false;         // the trace was complete
  size_t maxIndex = 0;        // first point holding the maximum
  int32_t maxLevel = 0;       // level units
  int32_t minLevel = 0;       // the trace's lowest level, level units
  double maxFreq = 0;         // Hz
  size_t count = 0;           // points in the trace
  bool throughMeter = false;  // the trace's points were measured through the meter path
  double spacing = 0;         // natural log of the ratio of neighbouring points' frequencies
  // Fractional point indices and frequencies (Hz) of the crossings below and
  // above the maximum; absent where the trace stays above maximum - 3 dB up
  // to its end on that side.
  std::optional<double> lowIndex, highIndex;
  std::optional<double> lowFreq, highFreq;
  // Rise of the level across the pair of points that straddles each
  // crossing, level units per point (above 0).
  double lowSlope = 0, highSlope = 0;
  // Centre frequency (geometric mean of the crossings), bandwidth and
  // Q = centre / bandwidth; only with both crossings.
  std::optional<double> centreFreq, bandwidth, q;
};

// `data`'s points lie where `span` says; an incomplete trace, or one whose
// stop is not above its start, gives found false.
TPeakResult FindPeak(const TChArray& data, const TTraceSpan& span);

}  // namespace selvane
