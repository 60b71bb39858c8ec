#include "graph/trace_csv.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "graph/bounded_read.h"
#include "graph/csv_fields.h"
#include "values/number_parse.h"

namespace selvane {

namespace {

// Shortest text that reads back as the same double; never an exponent.
void AppendFreq(std::string& out, double f) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
  out.append(buf, r.ec == std::errc() ? r.ptr : buf);
}

// Five decimals: a level in the trace's units (dB x 100000) comes back exactly.
void AppendDb(std::string& out, const std::optional<double>& db) {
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

TTraceCsvRead ParseTraceCsv(std::string_view text) {
  TTraceCsvRead r;
  auto fail = [&r](size_t line, const std::string& what) {
    r.points.clear();
    r.error = AtLine(line, what);
    return r;
  };
  // A spreadsheet's byte order mark, written again by each tool that adds one.
  while (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  char sep = 0;
  bool decimalComma = false, headerPassed = false, columnChosen = false;
  size_t levelColumn = 1, line = 0, lastPointLine = 0, distinct = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view raw = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++line;
    // A "#" line says how the trace was measured (our exports start with them).
    if (TrimField(raw).empty() || IsCommentLine(raw)) continue;
    if (sep == 0) {
      sep = SeparatorOf(raw);
      decimalComma = sep != ',';
    }
    const std::vector<std::string_view> f = SplitFields(raw, sep);
    const std::optional<double> freq = FieldNumber(f[0], decimalComma);
    if (!headerPassed) {
      headerPassed = true;
      // The first line names the columns when none of its fields is a
      // number; a row with a number in it is data, so a fault in it is
      // reported rather than the row dropped.
      if (std::none_of(f.begin(), f.end(), [&](std::string_view v) { return FieldNumber(v, decimalComma).has_value(); })) {
        sep = 0;  // the data's own separator decides
        continue;
      }
    }
    if (!columnChosen) {
      columnChosen = true;
      if (f.size() > 2 && f[1].empty() && !f[2].empty()) levelColumn = 2;
    }
    if (f[0].empty()) return fail(line, "expected a frequency and a level.");
    if (!freq) return fail(line, QuotedField(f[0]) + " is not a number.");
    if (f.size() <= levelColumn || f[levelColumn].empty()) return fail(line, "expected a frequency and a level.");
    const std::optional<double> db = FieldNumber(f[levelColumn], decimalComma);
    if (!db) return fail(line, QuotedField(f[levelColumn]) + " is not a number.");
    if (!(*freq > 0) || !std::isfinite(*freq)) return fail(line, "the frequency must be above 0 Hz.");
    if (!(std::fabs(*db) <= kMaxTraceCsvDb)) return fail(line, "the level must lie between -1000 dB and +1000 dB.");
    if (!r.points.empty() && *freq < r.points.back().freq)
      return fail(line, "the frequency is lower than the one on line " + std::to_string(lastPointLine) + ".");
    if (r.points.size() >= kMaxTraceCsvPoints)
      return fail(line, "more than " + std::to_string(kMaxTraceCsvPoints) + " points.");
    if (r.points.empty() || *freq > r.points.back().freq) ++distinct;
    r.points.push_back({*freq, *db});
    lastPointLine = line;
  }
  if (distinct < 2)
    return fail(std::max<size_t>(line, 1), "the file ends with " + std::to_string(distinct) +
                                               (distinct == 1 ? " frequency" : " frequencies") +
                                               "; a trace needs at least two.");
  return r;
}

TTraceCsvRead ReadTraceCsvFile(const std::string& path) {
  TBoundedRead file = ReadBoundedFile(path, kMaxTraceCsvBytes);
  if (file.status == TBoundedRead::Read) return ParseTraceCsv(file.text);
  TTraceCsvRead r;
  if (file.status == TBoundedRead::NotRegular) {
    r.error = "Not a regular file.";
  } else if (file.status == TBoundedRead::TooLarge) {
    r.error = "The file is larger than " + std::to_string(kMaxTraceCsvBytes >> 20) + " MB; a trace table is far smaller.";
  } else {
    r.error = std::strerror(file.error);
  }
  return r;
}

}  // namespace selvane
