// Decimal numbers as the program reads them: optional blanks, an optional
// sign, digits with at most one ".", an optional exponent ("e" or "E", an
// optional sign, digits). "." is the separator whatever the locale. Pure.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace selvane {

// Converts the text up to the first character that breaks the syntax; that
// part must be a complete number. A mantissa without digits counts as 0.
// Values too large for a double come back as ±infinity.
std::optional<double> ConvertNumberPrefix(std::string_view s);

// The whole text, less blanks at both ends, must be a number.
std::optional<double> TextToFloat(std::string_view s);

}  // namespace selvane
