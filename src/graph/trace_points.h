// SPDX-License-Identifier: GPL-3.0-or-later
// Where a trace's points lie in frequency, and its level between them.
// A sweep of N points from unquantised start position s1 to stop position s2
// on the full axis puts point k at s1 + k x step, step = (s2 - s1) / (N - 1)
// (computed as the sweep computes it), and the generator produces the
// quantised frequency of that position; these functions return exactly that
// frequency. Pure functions over values the caller holds; window thread (the
// timer thread may store points meanwhile, each read is whole).
#pragma once

#include <cstddef>
#include <optional>

#include "graph/ch_buffer.h"
#include "graph/fra_screen.h"
#include "graph/trace_span.h"

namespace selvane {

TTraceSpan SpanOf(const TChannel& c);
TMeterSeen MeterSeenOf(const TChannel& c);
// Gives the channel the span and its first and last points' frequencies, for
// a trace of `count` points.
void SetSpan(TChannel& c, const TTraceSpan& span, size_t count);
// Both traces' points were measured by sweeps over the same positions.
bool SameSweep(const TTraceSpan& a, const TTraceSpan& b);

// Position increment per point of a sweep of `points` points; 0 below two.
// The same double as the sweep's own (x 50 / (ticks x 50)).
double SweepStepOf(double startPos, double stopPos, size_t points);

// Position of point j of the trace, on the full axis.
double PointPos(const TTraceSpan& span, size_t j);

// The generator's frequency (Hz) of point j of the trace.
double PointFreq(const TTraceSpan& span, size_t j);

// Fractional point index u (0 .. count - 1) of frequency f, straight between
// the two neighbouring points' frequencies on the log axis (within half a
// generator step of an end: that end); nullopt when f lies outside the
// trace or the trace does not rise.
std::optional<double> PointIndexOf(const TTraceSpan& span, size_t count, double f);

// Frequency (Hz) at a fractional point index u: the inverse of PointIndexOf,
// the point's own frequency at a whole index.
double FreqAtIndex(const TTraceSpan& span, double u, size_t count);

// Level (level units, dB x 100000) at frequency f, straight between the two
// neighbouring points on the log-frequency axis; nullopt outside the trace or
// next to an empty point.
std::optional<double> LevelAt(const TChArray& data, const TTraceSpan& span, double f);

// Every point holds a level, and there are at least two.
bool IsCompleteTrace(const TChArray& data);

}  // namespace selvane
