// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/trace_table.h"

#include <cmath>

#include "graph/trace_points.h"
#include "values/scales.h"
#include "values/value_texts.h"

namespace selvane {

namespace {

// Two points are the least that PointIndexOf can place a frequency between. Unlike the live trace,
// an overlay may hold empty points, which become empty fields.
bool OverlaySet(const TFRAScreen& s) { return LengthOf(s.Channels[kOverlayChannel].Data) >= 2; }

bool LiveComplete(const TFRAScreen& s) {
  return s.Channels[kLiveChannel].Data && IsCompleteTrace(*s.Channels[kLiveChannel].Data);
}

// An index past the end gives nullopt just as an empty point does, so TraceRows need not check the
// overlay's upper bound.
std::optional<double> Level(const TChArray& data, size_t j) {
  if (j >= data.Size()) return std::nullopt;
  const int32_t v = data.Get(j);
  if (v == kEmptyPoint) return std::nullopt;
  return v;
}

std::optional<double> Db(std::optional<double> level) {
  if (!level) return std::nullopt;
  return *level / 100000.0;
}

// The tolerance is relative: at 1000 Hz, values up to 0.000001 Hz apart count as equal.
bool SameFreq(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::fmax(std::fabs(a), std::fabs(b)); }

}  // namespace

bool HasTraceRows(const TFRAScreen& s) { return LiveComplete(s) || OverlaySet(s); }

std::vector<TTraceRow> TraceRows(const TFRAScreen& s) {
  std::vector<TTraceRow> rows;
  const bool live = LiveComplete(s), overlay = OverlaySet(s);
  if (!live && !overlay) return rows;
  const TChannel& base = s.Channels[live ? 0 : 1];
  const TChArray& data = *base.Data;
  const TTraceSpan span = SpanOf(base);
  const TChannel& ovr = s.Channels[kOverlayChannel];
  const TTraceSpan ovrSpan = SpanOf(ovr);
  // Measured by the same sweep: the overlay's point for the same sweep point.
  const bool sameSweep = live && overlay && SameSweep(span, ovrSpan);
  const size_t n = data.Size();
  rows.reserve(n);
  for (size_t j = 0; j < n; ++j) {
    const double f = PointFreq(span, j);
    TTraceRow row;
    row.freq = f;
    const std::optional<double> own = Db(Level(data, j));
    if (live) {
      row.live = own;
      if (sameSweep) {
        // Both spans index the same sweep, so k is the shared point number: with live starting at
        // 10 and the overlay at 40, row 35 is sweep point 45, the overlay's point 5. The check
        // below keeps the unsigned subtraction from wrapping. Going by index also tells apart
        // points that share one generator frequency, which a lookup by frequency cannot.
        const size_t k = span.firstPoint + j;
        if (k >= ovrSpan.firstPoint) row.overlay = Db(Level(*ovr.Data, k - ovrSpan.firstPoint));
      } else if (overlay) {
        row.overlay = Db(LevelAt(*ovr.Data, ovrSpan, f));
      }
    } else {
      row.overlay = own;
    }
    rows.push_back(row);
  }
  return rows;
}

// Tries an exact row-for-row match first and resamples only if none is found. The points must have
// positive frequencies that never fall, as ParseTraceCsv ensures; the merging and the logarithms
// below rely on it. On failure only the error is set.
TOverlayFit FitOntoSweep(const std::vector<TTracePoint>& points, const TTraceSpan& sweep) {
  TOverlayFit fit;
  const size_t count = sweep.sweepPoints;
  const TTraceSpan whole{sweep.startPos, sweep.stopPos, count, 0};
  if (count < 2 || !(sweep.stopPos > sweep.startPos)) {
    fit.error = "The sweep has no frequency span to load a trace onto.";
    return fit;
  }
  if (points.size() < 2) {
    fit.error = "The table holds fewer than two points.";
    return fit;
  }
  std::vector<double> freqs(count);  // the generator's frequency of every sweep point
  for (size_t k = 0; k < count; ++k) freqs[k] = PointFreq(whole, k);
  // Our own table of this sweep, or of a run of its points: row j is point
  // k0 + j. Where several points share the first row's generator step, each
  // of them may be where the run begins; the frequencies never fall, so the
  // candidates are one stretch.
  const size_t m = points.size();
  // A table with more rows than the sweep has points never enters this loop and is resampled.
  for (size_t k0 = 0; k0 + m <= count; ++k0) {
    if (freqs[k0] > points[0].freq && !SameFreq(freqs[k0], points[0].freq)) break;
    if (!SameFreq(freqs[k0], points[0].freq)) continue;
    size_t j = 1;
    while (j < m && SameFreq(points[j].freq, freqs[k0 + j])) ++j;
    if (j < m) continue;
    fit.data = NewChBuffer(m, kEmptyPoint);
    // At the reader's limit of 1000 dB this is 100000000, which still fits a 32-bit level.
    for (size_t i = 0; i < m; ++i) fit.data->Set(i, RoundInt(points[i].db * 100000));
    fit.span = {sweep.startPos, sweep.stopPos, count, k0};
    return fit;
  }
  // Rows at one frequency (one generator step) become their mean.
  std::vector<TTracePoint> merged;
  // After merging, frequencies strictly rise, so the logarithm divided by below is never zero.
  // Rows of -1 and -3 dB at 10 Hz become one of -2 dB.
  merged.reserve(points.size());
  for (size_t i = 0; i < points.size();) {
    size_t k = i;
    double sum = 0;
    while (k < points.size() && points[k].freq == points[i].freq) sum += points[k++].db;
    merged.push_back({points[i].freq, sum / static_cast<double>(k - i)});
    i = k;
  }
  const double lo = merged.front().freq, hi = merged.back().freq;
  // k0 == count means that no sweep point has been found inside the table yet.
  size_t k0 = count, k1 = 0;
  for (size_t k = 0; k < count; ++k) {
    const double f = freqs[k];
    if ((f >= lo || SameFreq(f, lo)) && (f <= hi || SameFreq(f, hi))) {
      if (k0 == count) k0 = k;
      k1 = k;
    }
  }
  // The k0 test must precede the subtraction, which would wrap when nothing was found.
  if (merged.size() < 2 || k0 == count || k1 - k0 < 1) {
    fit.error = "The table's frequencies, " + FreqToText(1, lo) + " to " + FreqToText(1, hi) +
                ", cover fewer than two points of the sweep, " + FreqToText(1, freqs.front()) + " to " +
                FreqToText(1, freqs.back()) + ".";
    return fit;
  }
  const size_t n = k1 - k0 + 1;
  fit.data = NewChBuffer(n, kEmptyPoint);
  // The sweep's frequencies never fall, so seg only moves forward; it stops at the last pair,
  // keeping seg + 1 valid.
  size_t seg = 0;  // merged[seg] .. merged[seg + 1] holds the point's frequency
  for (size_t i = 0; i < n; ++i) {
    // SameFreq admits points a rounding error outside the table; clamping keeps them from being
    // extrapolated.
    const double f = std::fmin(std::fmax(freqs[k0 + i], lo), hi);
    while (seg + 2 < merged.size() && merged[seg + 1].freq < f) ++seg;
    const TTracePoint& a = merged[seg];
    const TTracePoint& b = merged[seg + 1];
    // Straight on the log axis: between 100 Hz at 0 dB and 1000 Hz at -20 dB, 316.2 Hz gives t =
    // 0.5 and -10 dB, stored as -1000000.
    const double t = std::log(f / a.freq) / std::log(b.freq / a.freq);
    fit.data->Set(i, RoundInt((a.db + (b.db - a.db) * t) * 100000));
  }
  fit.span = {sweep.startPos, sweep.stopPos, count, k0};
  return fit;
}

}  // namespace selvane
