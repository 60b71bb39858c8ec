// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/trace_csv.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "graph/bounded_read.h"
#include "graph/csv_fields.h"
#include "graph/level_reference.h"
#include "values/number_parse.h"

namespace selvane {

namespace {

// Shortest text that reads back as the same double; never an exponent.
void AppendFreq(std::string& out, double f) {
  // A number too long for the buffer makes to_chars fail; an empty range is then appended, not the
  // buffer's undefined contents.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
  out.append(buf, r.ec == std::errc() ? r.ptr : buf);
}

// Five decimals: a level in the trace's units (dB x 100000) comes back exactly.
void AppendDb(std::string& out, const std::optional<double>& db) {
  // A missing level writes nothing, but the caller still writes its commas, so the other column
  // keeps its place.
  if (!db) return;
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, *db, std::chars_format::fixed, 5);
  out.append(buf, r.ec == std::errc() ? r.ptr : buf);
}

}  // namespace

std::string TraceCsvText(const std::vector<TTraceRow>& rows, const std::string& header) {
  std::string out = header;
  out += "\r\n";
  out.reserve(out.size() + rows.size() * 40);
  for (const TTraceRow& r : rows) {
    AppendFreq(out, r.freq);
    out += ',';
    AppendDb(out, r.live);
    out += ',';
    AppendDb(out, r.overlay);
    out += "\r\n";
  }
  return out;
}

namespace {

// The "#" lines before the table and its header line: the level reference
// and the output level an export of ours names.
void ReadLevelLines(std::string_view text, TTraceCsvRead& r) {
  // The marks go first, or a "#" on the first line would not be seen as the start of a comment.
  text = WithoutByteOrderMarks(text);
  while (!text.empty()) {
    const std::string_view line = TrimField(TakeLine(text));
    if (line.empty()) continue;
    // The first line that is neither blank nor a comment ends the search, so "#" lines further
    // down the table have no effect.
    if (!IsCommentLine(line)) {
      // The header, if this is one: its level columns may name the reference.
      if (ReferenceNamedIn(line) == TLevelReference::ReOutput) r.reOutput = true;
      return;
    }
    constexpr std::string_view kReference = "# Level reference:", kOutput = "# Output level:";
    if (line.substr(0, kReference.size()) == kReference)
      r.reOutput = ReferenceNamedIn(line.substr(kReference.size())) == TLevelReference::ReOutput;
    if (line.substr(0, kOutput.size()) == kOutput) {
      const std::string_view value = TrimField(line.substr(kOutput.size()));
      const size_t unit = value.find(" Vrms");
      const std::optional<double> v = unit == std::string_view::npos ? std::nullopt
                                                                     : FieldNumber(value.substr(0, unit), false);
      // Volts become dB re 1 Vrms: "0.5 Vrms" gives about -6.02. Zero and negative values have no
      // logarithm, so they leave outputDbv as it was.
      if (v && *v > 0 && std::isfinite(*v)) r.outputDbv = 20 * std::log10(*v);
    }
  }
}

}  // namespace

// Takes the table row by row and stops at the first bad one with an error naming its line. The
// level reference and output level are read in a second pass over the same text, once all rows
// have been accepted.
TTraceCsvRead ParseTraceCsv(std::string_view text) {
  TTraceCsvRead r;
  auto fail = [&r](size_t line, const std::string& what) {
    // Drops the points read so far, so an error never comes with part of a trace.
    r.points.clear();
    r.error = AtLine(line, what);
    return r;
  };
  TTableRows rows(text);
  bool columnChosen = false;
  size_t levelColumn = 1, line = 0, lastPointLine = 0, distinct = 0;
  std::vector<std::string_view> f;
  while (rows.Next(f)) {
    line = rows.Line();
    const bool decimalComma = rows.DecimalComma();
    const std::optional<double> freq = FieldNumber(f[0], decimalComma);
    if (!columnChosen) {
      columnChosen = true;
      // The first row picks the level column for the whole table. "1000,,-3.50000", as
      // TraceCsvText writes a row with an overlay level alone, selects column 2; a later row with
      // that column empty is refused.
      if (f.size() > 2 && f[1].empty() && !f[2].empty()) levelColumn = 2;
    }
    if (f[0].empty()) return fail(line, "expected a frequency and a level.");
    if (!freq) return fail(line, QuotedField(f[0]) + " is not a number.");
    if (f.size() <= levelColumn || f[levelColumn].empty()) return fail(line, "expected a frequency and a level.");
    const std::optional<double> db = FieldNumber(f[levelColumn], decimalComma);
    if (!db) return fail(line, QuotedField(f[levelColumn]) + " is not a number.");
    // Written as a negated comparison so that NaN is refused too; the level check below works the
    // same way.
    if (!(*freq > 0) || !std::isfinite(*freq)) return fail(line, "the frequency must be above 0 Hz.");
    if (!(std::fabs(*db) <= kMaxTraceCsvDb)) return fail(line, "the level must lie between -1000 dB and +1000 dB.");
    // Only a falling frequency is refused; a repeated one is kept as a further point.
    if (!r.points.empty() && *freq < r.points.back().freq)
      return fail(line, "the frequency is lower than the one on line " + std::to_string(lastPointLine) + ".");
    if (r.points.size() >= kMaxTraceCsvPoints)
      return fail(line, "more than " + std::to_string(kMaxTraceCsvPoints) + " points.");
    // Counts frequencies, not points: rows at 100, 100 and 200 Hz give three points but two
    // distinct frequencies, just enough for a trace.
    if (r.points.empty() || *freq > r.points.back().freq) ++distinct;
    r.points.push_back({*freq, *db});
    lastPointLine = line;
  }
  line = rows.Line();
  // An export names the output its levels are relative to: the live trace's,
  // or for a table of an overlay alone, the overlay's own.
  ReadLevelLines(text, r);
  // Can only be judged after the last row. The line number is raised to at least 1, so a text
  // without lines still gets a valid one.
  if (distinct < 2)
    return fail(std::max<size_t>(line, 1), "the file ends with " + std::to_string(distinct) +
                                               (distinct == 1 ? " frequency" : " frequencies") +
                                               "; a trace needs at least two.");
  return r;
}

TTraceCsvRead ReadTraceCsvFile(const std::string& path) {
  TBoundedRead file = ReadBoundedFile(path, kMaxTraceCsvBytes);
  // Only a complete read is parsed; every other status becomes an error text with no points.
  if (file.status == TBoundedRead::Read) return ParseTraceCsv(file.text);
  TTraceCsvRead r;
  r.error = TableFileError(file, kMaxTraceCsvBytes, "trace table");
  return r;
}

}  // namespace selvane
