// SPDX-License-Identifier: GPL-3.0-or-later
// Decimal numbers as the program reads them: optional blanks, an optional
// sign, digits with at most one "." and at least one digit before the
// exponent, an optional exponent ("e" or "E", an optional sign, digits).
// "." is the separator whatever the locale. Pure; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace selvane {

// Converts the text up to the first character that breaks the syntax; that
// part must be a complete number. Values too large for a double come back as
// ±infinity.
std::optional<double> ConvertNumberPrefix(std::string_view s);

// The whole text, less blanks at both ends, must be a number.
std::optional<double> TextToFloat(std::string_view s);

// A typed frequency in Hz: a number, then optionally blanks, the prefix "k"
// or "K" (kilo) or "M" (mega), and "Hz" in any case ("5k", "2.2M",
// "1.5 MHz", "470 Hz", "5 KHz" as the program writes it). A lower-case "m"
// could mean milli or mega and is refused. Blanks and tabs at both ends are
// ignored. The prefix scales the decimal text itself, so "2.2M" is exactly
// 2200000.
std::optional<double> FrequencyTextToHz(std::string_view s);

}  // namespace selvane
