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

}  // namespace selvane
