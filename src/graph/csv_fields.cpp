// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/csv_fields.h"

#include <cstring>

#include "graph/bounded_read.h"
#include "values/number_parse.h"

namespace selvane {

// The blanks go before the quotes, so blanks inside a quoted field stay. The result is a view into
// the caller's text, which must outlive it.
std::string_view TrimField(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  // With a length of at least 2, a lone quote stays as it is instead of counting as both ends.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

// Empty fields are kept, so columns hold their places: "1,,3," gives four fields, and an empty
// line gives one empty field.
std::vector<std::string_view> SplitFields(std::string_view line, char sep) {
  std::vector<std::string_view> f;
  for (;;) {
    const size_t at = line.find(sep);
    f.push_back(TrimField(line.substr(0, at)));
    if (at == std::string_view::npos) return f;
    line.remove_prefix(at + 1);
  }
}

char SeparatorOf(std::string_view line) {
  // A tab or a semicolon separates the fields where "," is the decimal
  // separator, so either wins over ",".
  return line.find(';') != std::string_view::npos ? ';' : line.find('\t') != std::string_view::npos ? '\t' : ',';
}

// A comma becomes a point in a copy, because the field is a view into the table's text: "1,5" is
// read as "1.5".
std::optional<double> FieldNumber(std::string_view field, bool decimalComma) {
  if (!decimalComma) return TextToFloat(field);
  std::string s(field);
  for (char& c : s)
    if (c == ',') c = '.';
  return TextToFloat(s);
}

std::string QuotedField(std::string_view field) {
  std::string s = "\"";
  for (char c : field.substr(0, 24)) s += c == '\t' ? ' ' : (c >= 0x20 && c < 0x7F) ? c : '?';
  if (field.size() > 24) s += "...";
  return s + "\"";
}

std::string AtLine(size_t line, const std::string& what) { return "Line " + std::to_string(line) + ": " + what; }

bool IsCommentLine(std::string_view line) {
  const std::string_view t = TrimField(line);
  return !t.empty() && t.front() == '#';
}

std::string_view WithoutByteOrderMarks(std::string_view text) {
  while (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

// A CR before the LF stays in the line; TrimField removes it later. A last line without an LF
// empties `text`, which ends the loop in TTableRows::Next.
std::string_view TakeLine(std::string_view& text) {
  const size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

bool TTableRows::Next(std::vector<std::string_view>& fields) {
  while (!text_.empty()) {
    const std::string_view raw = TakeLine(text_);
    // Counted before any line is skipped, so the number matches the file even after comments and
    // blank lines.
    ++line_;
    // A "#" line says how the table was made (our exports start with them).
    if (TrimField(raw).empty() || IsCommentLine(raw)) continue;
    // 0 means not chosen yet: at the first row, and once more after a header. A header with commas
    // may thus precede rows with semicolons.
    if (sep_ == 0) {
      sep_ = SeparatorOf(raw);
      decimalComma_ = sep_ != ',';
    }
    fields = SplitFields(raw, sep_);
    if (!headerPassed_) {
      // Set whether or not this line is a header, so a later row without numbers is still returned
      // as data.
      headerPassed_ = true;
      bool number = false;
      for (std::string_view v : fields) number = number || FieldNumber(v, decimalComma_).has_value();
      if (!number) {
        header_ = fields;
        headerLine_ = line_;
        sep_ = 0;  // the data's own separator decides
        continue;
      }
    }
    return true;
  }
  // After a table with a header but no rows, `fields` still holds the header's fields, so use them
  // only when the result is true.
  return false;
}

// The bound is shown in whole MB, so 8388608 gives "8 MB". The system's text is the last case
// because `error` is an errno only when the read failed.
std::string TableFileError(const TBoundedRead& file, size_t maxBytes, const std::string& what) {
  if (file.status == TBoundedRead::NotRegular) return "Not a regular file.";
  if (file.status == TBoundedRead::TooLarge)
    return "The file is larger than " + std::to_string(maxBytes >> 20) + " MB; a " + what + " is far smaller.";
  return std::strerror(file.error);
}

}  // namespace selvane
