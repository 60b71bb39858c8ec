// Where a trace's points lie in frequency, and its level between them.
// A channel's point j of last index L lies at Start x (Stop / Start)^(j / L);
// the sweep sends each point's quantised frequency. Pure functions over a
// buffer the caller holds; window thread (the timer thread may store points
// meanwhile, each read is whole).
#pragma once

#include <cstddef>
#include <optional>

#include "graph/ch_buffer.h"

namespace selvane {

// Frequency of point j (Hz) of a trace of `count` points from `start` to `stop` Hz.
double PointFreq(double start, double stop, size_t j, size_t count);

// Fractional point index u (0 .. count - 1) of frequency f, or nullopt when
// f lies outside the trace or the trace has no rising span.
std::optional<double> PointIndexOf(double start, double stop, size_t count, double f);

// Frequency (Hz) at a fractional point index u, on the same logarithmic law.
double FreqAtIndex(double start, double stop, double u, size_t count);

// Level (level units, dB x 100000) at frequency f, straight between the two
// neighbouring points on the log-frequency axis; nullopt outside the trace or
// next to an empty point.
std::optional<double> LevelAt(const TChArray& data, double start, double stop, double f);

// Every point holds a level, and there are at least two.
bool IsCompleteTrace(const TChArray& data);

}  // namespace selvane
