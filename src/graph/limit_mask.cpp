// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/limit_mask.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "graph/bounded_read.h"
#include "graph/csv_fields.h"
#include "graph/trace_csv.h"
#include "values/value_texts.h"

namespace selvane {

// Checks row by row and stops at the first fault. The result holds either rows and an empty error,
// or an error and no rows.
TLimitMask ParseLimitMask(std::string_view text) {
  TLimitMask m;
  // Drops what was gathered so far, so a caller never gets half a mask along with an error.
  auto fail = [&m](size_t line, const std::string& what) {
    m.rows.clear();
    m.upperLine.clear();
    m.lowerLine.clear();
    m.reference.reset();
    m.error = AtLine(line, what);
    return m;
  };
  TTableRows table(text);
  size_t line = 0, lastRowLine = 0;
  std::vector<std::string_view> f;
  while (table.Next(f)) {
    line = table.Line();
    const bool decimalComma = table.DecimalComma();
    if (f[0].empty()) return fail(line, "expected a frequency, an upper and a lower limit.");
    const std::optional<double> freq = FieldNumber(f[0], decimalComma);
    if (!freq) return fail(line, QuotedField(f[0]) + " is not a number.");
    // Written as !(x > 0) so that NaN is refused too.
    if (!(*freq > 0) || !std::isfinite(*freq)) return fail(line, "the frequency must be above 0 Hz.");
    // A field beyond the three (a later format's, say) is not passed over:
    // what it says would go unchecked.
    for (size_t k = 3; k < f.size(); ++k)
      if (!f[k].empty())
        return fail(line, QuotedField(f[k]) + ": a mask row holds a frequency, an upper and a lower limit only.");
    TMaskRow row{*freq, std::nullopt, std::nullopt};
    // A row may end early: a missing field counts as an empty one.
    for (size_t k = 1; k <= 2 && k < f.size(); ++k) {
      if (f[k].empty()) continue;
      const std::optional<double> db = FieldNumber(f[k], decimalComma);
      if (!db) return fail(line, QuotedField(f[k]) + " is not a number.");
      // The negated comparison also refuses NaN, which would fail a plain "greater than" test.
      if (!(std::fabs(*db) <= kMaxTraceCsvDb)) return fail(line, "a limit must lie between -1000 dB and +1000 dB.");
      (k == 1 ? row.upper : row.lower) = *db;
    }
    if (!row.upper && !row.lower) return fail(line, "expected an upper or a lower limit, or both.");
    // Equal limits are allowed.
    if (row.upper && row.lower && *row.upper < *row.lower)
      return fail(line, "the upper limit lies below the lower one.");
    // An equal frequency passes, as two rows at one frequency form a step. LimitAt's binary search
    // relies on this order.
    if (!m.rows.empty() && *freq < m.rows.back().freq)
      return fail(line, "the frequency is lower than the one on line " + std::to_string(lastRowLine) + ".");
    if (m.rows.size() >= kMaxLimitMaskRows)
      return fail(line, "more than " + std::to_string(kMaxLimitMaskRows) + " rows.");
    // A limit left empty on a row breaks that limit's run there.
    const bool upperGap = !m.rows.empty() && !m.rows.back().upper;
    // Both gaps are read from the row before, so this must come before push_back.
    const bool lowerGap = !m.rows.empty() && !m.rows.back().lower;
    m.rows.push_back(row);
    // With upper limits at 100 and 300 Hz and none on a row at 200 Hz, upperLine holds two points
    // that both start a run, so nothing is interpolated between them.
    if (row.upper) m.upperLine.push_back({row.freq, *row.upper, m.upperLine.empty() || upperGap});
    if (row.lower) m.lowerLine.push_back({row.freq, *row.lower, m.lowerLine.empty() || lowerGap});
    lastRowLine = line;
  }
  if (m.rows.empty()) return fail(std::max<size_t>(table.Line(), 1), "the file holds no limit.");
  // The limits' own reference, from their header fields; one at most.
  const std::vector<std::string_view>& header = table.Header();
  // Column 0 is the frequency, so only the two limit columns are asked. One naming a reference is
  // enough for both.
  for (size_t k = 1; k <= 2 && k < header.size(); ++k) {
    const std::optional<TLevelReference> named = ReferenceNamedIn(header[k]);
    if (!named) continue;
    if (m.reference && *m.reference != *named)
      return fail(table.HeaderLine(), "the upper and lower limit name different level references.");
    m.reference = named;
  }
  return m;
}

TLimitMask ReadLimitMaskFile(const std::string& path) {
  TBoundedRead file = ReadBoundedFile(path, kMaxTraceCsvBytes);
  if (file.status == TBoundedRead::Read) return ParseLimitMask(file.text);
  TLimitMask m;
  // A read fault is reported in the same field as a parse fault, so callers have one place to
  // look.
  m.error = TableFileError(file, kMaxTraceCsvBytes, "mask");
  return m;
}

namespace {

// The limit at f: among its points at f itself the stricter (a step), else
// straight between its nearest points below and above when they are of one
// run; within reachHz beyond a run's end point, that end's limit.
std::optional<double> LimitAt(const std::vector<TLimitPoint>& line, double f, bool upper, double reachHz) {
  if (line.empty()) return std::nullopt;
  // Within reach of an end, f is moved onto the end point itself. The exact match below then
  // applies, including the choice of the stricter limit if the line ends in a step.
  if (f < line.front().freq && line.front().freq - f <= reachHz) f = line.front().freq;
  if (f > line.back().freq && f - line.back().freq <= reachHz) f = line.back().freq;
  const auto at = std::lower_bound(line.begin(), line.end(), f,
                                   [](const TLimitPoint& p, double v) { return p.freq < v; });
  if (at != line.end() && at->freq == f) {
    // Points at one frequency are neighbours, and the search found the first of them. Upper limits
    // of 3 and 6 dB give 3; lower limits of -3 and -6 dB give -3.
    double v = at->db;
    for (auto it = at + 1; it != line.end() && it->freq == f; ++it)
      v = upper ? std::min(v, it->db) : std::max(v, it->db);
    return v;
  }
  if (at == line.begin() || at == line.end()) return std::nullopt;
  const TLimitPoint& lo = *(at - 1);
  const TLimitPoint& hi = *at;
  // Between two runs there is no line to follow, only the reach of the end points on either side.
  // The lower one is preferred when both are within reach.
  if (hi.startsRun) {
    if (f - lo.freq <= reachHz) return lo.db;
    if (hi.freq - f <= reachHz) return hi.db;
    return std::nullopt;
  }
  // Straight on the logarithmic axis: from 0 dB at 100 Hz to -20 dB at 10000 Hz, 1000 Hz has t =
  // 0.5 and gives -10 dB. lo.freq < f < hi.freq holds here, so the divisor is not zero.
  const double t = std::log(f / lo.freq) / std::log(hi.freq / lo.freq);
  return lo.db + (hi.db - lo.db) * t;
}

}  // namespace

std::optional<double> UpperLimitAt(const TLimitMask& mask, double f, double reachHz) {
  return LimitAt(mask.upperLine, f, true, reachHz);
}
std::optional<double> LowerLimitAt(const TLimitMask& mask, double f, double reachHz) {
  return LimitAt(mask.lowerLine, f, false, reachHz);
}

bool MaskReaches(const TLimitMask& mask, double lowHz, double highHz, double reachHz) {
  // The first and last row bound the mask because the parser refuses a falling frequency; the test
  // for no rows must come before front() and back().
  return !mask.rows.empty() && mask.rows.front().freq - reachHz <= highHz && mask.rows.back().freq + reachHz >= lowHz;
}

TMaskVerdict EvaluateMask(const TLimitMask& mask, const std::vector<TMaskPoint>& points, double reachHz) {
  TMaskVerdict v;
  v.points = points.size();
  for (const TMaskPoint& p : points) {
    const std::optional<double> up = UpperLimitAt(mask, p.freq, reachHz), low = LowerLimitAt(mask, p.freq, reachHz);
    if (!up && !low) continue;
    // Starts at infinity so that whichever limit exists replaces it. With limits of 3 and -3 dB, a
    // level of 2.5 has margins 0.5 and 5.5 and keeps 0.5; a level of 3.2 gives -0.2 and counts as
    // outside.
    double margin = HUGE_VAL;
    if (up) margin = std::min(margin, *up - p.db);
    if (low) margin = std::min(margin, p.db - *low);
    // The first checked point is taken whatever its margin, as the initial 0 is no real result. On
    // a tie the earlier point stays.
    if (v.checked == 0 || margin < v.worstMarginDb) {
      v.worstMarginDb = margin;
      v.worstFreq = p.freq;
    }
    ++v.checked;
    // A point exactly on a limit has margin 0 and passes.
    if (margin < 0) ++v.outside;
  }
  return v;
}

std::string MaskVerdictText(const TMaskVerdict& v) {
  // Must come first: Pass() is false when nothing was checked, and the text below would then read
  // FAIL.
  if (v.checked == 0) return "No point of the trace lies inside the mask's frequencies";
  // Two decimals: a meter count is about 0.04 dB.
  return std::string(v.Pass() ? "PASS" : "FAIL") + ", worst margin " + DbHundredths(v.worstMarginDb) + " dB at " +
         FreqToText(1, v.worstFreq) + ", " + std::to_string(v.checked) + " of " + std::to_string(v.points) +
         " points checked";
}

}  // namespace selvane
