// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces every CSV table reader here shares: fields split and trimmed,
// numbers with "." (or "," where the separator allows it), and the texts of
// their messages. Pure; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace selvane {

// Blanks and tabs at both ends (and a CR at the end) removed; a field in
// double quotes loses them.
std::string_view TrimField(std::string_view s);

// The trimmed fields of one line between `sep`.
std::vector<std::string_view> SplitFields(std::string_view line, char sep);

// The separator of a table whose first data line is `line`: ";" or a tab,
// where "," may then be the decimal separator, else ",".
char SeparatorOf(std::string_view line);

// A field as a number; with `decimalComma` a "," reads as ".". nullopt when
// it is no number (at least one digit before any exponent).
std::optional<double> FieldNumber(std::string_view field, bool decimalComma);

// A field as it may appear in a message: short, printable, in quotes; a tab
// reads as a blank, as it looks in the file.
std::string QuotedField(std::string_view field);

// "Line 3: what".
std::string AtLine(size_t line, const std::string& what);

// A comment line ("#" first, after blanks), which the readers skip.
bool IsCommentLine(std::string_view line);

// Byte order marks at the start removed (a spreadsheet's, written again by
// each tool that adds one).
std::string_view WithoutByteOrderMarks(std::string_view text);

// Takes the next line (without its LF) off the front of `text`.
std::string_view TakeLine(std::string_view& text);

// The data rows of a table text, one at a time, as every reader here takes
// them: byte order marks at the start, blank lines and "#" lines skipped; a
// first line with no number in any field is the header (a first line with a
// number in it is data, so a fault there is reported, not the row dropped);
// the first data line's separator holds for the rest.
class TTableRows {
 public:
  explicit TTableRows(std::string_view text) : text_(WithoutByteOrderMarks(text)) {}
  // The next data row's fields; false at the end of the text.
  bool Next(std::vector<std::string_view>& fields);
  // The number of the line last read (the row's own after Next).
  size_t Line() const { return line_; }
  // The separator is ";" or a tab, so "," is a decimal separator.
  bool DecimalComma() const { return decimalComma_; }
  // The header line's fields as read; empty when the table has none (or
  // before the first row).
  const std::vector<std::string_view>& Header() const { return header_; }
  size_t HeaderLine() const { return headerLine_; }

 private:
  std::string_view text_;
  size_t line_ = 0;
  char sep_ = 0;
  bool decimalComma_ = false, headerPassed_ = false;
  std::vector<std::string_view> header_;
  size_t headerLine_ = 0;
};

// Why a table file could not be read: not a regular file, larger than
// `maxBytes` ("...; a `what` is far smaller."), or the system's reason.
struct TBoundedRead;
std::string TableFileError(const TBoundedRead& file, size_t maxBytes, const std::string& what);

}  // namespace selvane
