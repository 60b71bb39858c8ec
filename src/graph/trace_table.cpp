#include "graph/trace_table.h"

#include <cmath>

#include "graph/trace_points.h"
#include "values/scales.h"
#include "values/value_texts.h"

namespace selvane {

namespace {

bool OverlaySet(const TFRAScreen& s) { return LengthOf(s.Channels[1].Data) >= 2; }

bool LiveComplete(const TFRAScreen& s) { return s.Channels[0].Data && IsCompleteTrace(*s.Channels[0].Data); }

std::optional<double> Db(std::optional<double> level) {
  if (!level) return std::nullopt;
  return *level / 100000.0;
}

bool SameFreq(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::fmax(std::fabs(a), std::fabs(b)); }

}  // namespace

bool HasTraceRows(const TFRAScreen& s) { return LiveComplete(s) || OverlaySet(s); }

std::vector<TTraceRow> TraceRows(const TFRAScreen& s) {
  std::vector<TTraceRow> rows;
  const bool live = LiveComplete(s), overlay = OverlaySet(s);
  if (!live && !overlay) return rows;
  const TChannel& base = s.Channels[live ? 0 : 1];
  const TChArray& data = *base.Data;
  const double start = base.StartFreq, stop = base.StopFreq;
  const TChannel& ovr = s.Channels[1];
  const double ovrStart = ovr.StartFreq, ovrStop = ovr.StopFreq;
  const size_t n = data.Size();
  rows.reserve(n);
  for (size_t j = 0; j < n; ++j) {
    const double f = PointFreq(start, stop, j, n);
    TTraceRow row;
    row.freq = QuantizeFreq(f);
    const int32_t v = data.Get(j);
    const std::optional<double> own = v == kEmptyPoint ? std::nullopt : std::optional<double>(v / 100000.0);
    if (live) {
      row.live = own;
      if (overlay) row.overlay = Db(LevelAt(*ovr.Data, ovrStart, ovrStop, f));
    } else {
      row.overlay = own;
    }
    rows.push_back(row);
  }
  return rows;
}

TOverlayFit FitOntoSweep(const std::vector<TTracePoint>& points, double start, double stop, size_t count) {
  TOverlayFit fit;
  if (count < 2 || !(start > 0) || !(stop > start)) {
    fit.error = "The sweep has no frequency span to load a trace onto.";
    return fit;
  }
  if (points.size() < 2) {
    fit.error = "The table holds fewer than two points.";
    return fit;
  }
  // Our own table of this very sweep: row j is point j.
  if (points.size() == count) {
    bool same = true;
    for (size_t j = 0; j < count && same; ++j) same = SameFreq(points[j].freq, QuantizeFreq(PointFreq(start, stop, j, count)));
    if (same) {
      fit.data = NewChBuffer(count, kEmptyPoint);
      for (size_t j = 0; j < count; ++j) fit.data->Set(j, RoundInt(points[j].db * 100000));
      fit.startFreq = start;
      fit.stopFreq = stop;
      return fit;
    }
  }
  // Rows at one frequency (one generator step) become their mean.
  std::vector<TTracePoint> merged;
  merged.reserve(points.size());
  for (size_t i = 0; i < points.size();) {
    size_t k = i;
    double sum = 0;
    while (k < points.size() && points[k].freq == points[i].freq) sum += points[k++].db;
    merged.push_back({points[i].freq, sum / static_cast<double>(k - i)});
    i = k;
  }
  const double lo = merged.front().freq, hi = merged.back().freq;
  size_t k0 = count, k1 = 0;
  for (size_t j = 0; j < count; ++j) {
    const double f = PointFreq(start, stop, j, count);
    if ((f >= lo || SameFreq(f, lo)) && (f <= hi || SameFreq(f, hi))) {
      if (k0 == count) k0 = j;
      k1 = j;
    }
  }
  if (merged.size() < 2 || k0 == count || k1 - k0 < 1) {
    fit.error = "The table's frequencies, " + FreqToText(1, lo) + " to " + FreqToText(1, hi) +
                ", cover fewer than two points of the sweep, " + FreqToText(1, start) + " to " + FreqToText(1, stop) +
                ".";
    return fit;
  }
  const size_t n = k1 - k0 + 1;
  fit.data = NewChBuffer(n, kEmptyPoint);
  size_t seg = 0;  // merged[seg] .. merged[seg + 1] holds the point's frequency
  for (size_t i = 0; i < n; ++i) {
    const double f = std::fmin(std::fmax(PointFreq(start, stop, k0 + i, count), lo), hi);
    while (seg + 2 < merged.size() && merged[seg + 1].freq < f) ++seg;
    const TTracePoint& a = merged[seg];
    const TTracePoint& b = merged[seg + 1];
    const double t = std::log(f / a.freq) / std::log(b.freq / a.freq);
    fit.data->Set(i, RoundInt((a.db + (b.db - a.db) * t) * 100000));
  }
  fit.startFreq = PointFreq(start, stop, k0, count);
  fit.stopFreq = PointFreq(start, stop, k1, count);
  return fit;
}

}  // namespace selvane
