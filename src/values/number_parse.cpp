// SPDX-License-Identifier: GPL-3.0-or-later
#include "values/number_parse.h"

#include <cstdlib>
#include <locale.h>
#include <string>

namespace selvane {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Scan {
  size_t stop;           // index of the first character that breaks the syntax
  bool complete;         // the text up to `stop` is a number with a mantissa digit
  std::string mantissa;  // sign, digits and point, for strtod
  long exponent;         // saturated: beyond it every double is 0 or infinite
};

// Tested before a digit is added, so 99999 still takes one more digit and 999999 is the largest
// result; a long run of digits cannot overflow.
constexpr long kExponentCap = 100000;

Scan ScanNumber(std::string_view s) {
  enum State { Start, Sign, Mantissa, ExpMark, ExpSign, ExpDigits } st = Start;
  bool dot = false;
  bool mantissaDigits = false;
  bool expNegative = false;
  long exponent = 0;
  std::string mantissa;
  size_t i = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    bool ok = true;
    switch (st) {
      case Start:
        // Leaves the switch, not the loop, so leading spaces are skipped. After a sign, a space
        // breaks the syntax.
        if (c == ' ') break;
        if (c == '+' || c == '-') {
          mantissa.push_back(c);
          st = Sign;
          break;
        }
        [[fallthrough]];
      case Sign:
      case Mantissa:
        if (IsDigit(c)) {
          mantissa.push_back(c);
          mantissaDigits = true;
          st = Mantissa;
        } else if (c == '.' && !dot) {
          mantissa.push_back(c);
          dot = true;
          st = Mantissa;
        } else if ((c == 'e' || c == 'E') && mantissaDigits) {
          // From here a digit is required: "5e" ends in ExpMark and is incomplete, not 5.
          st = ExpMark;
        } else {
          ok = false;
        }
        break;
      case ExpMark:
        if (c == '+' || c == '-') {
          expNegative = c == '-';
          st = ExpSign;
        } else if (IsDigit(c)) {
          exponent = c - '0';
          st = ExpDigits;
        } else {
          ok = false;
        }
        break;
      case ExpSign:
      case ExpDigits:
        if (IsDigit(c)) {
          if (exponent < kExponentCap) exponent = exponent * 10 + (c - '0');
          st = ExpDigits;
        } else {
          ok = false;
        }
        break;
    }
    if (!ok) break;
  }
  // A number needs a mantissa digit: ".", "-." and ".e3" are not numbers,
  // and "e5" is not an exponent of an empty mantissa.
  const bool complete = mantissaDigits && (st == Mantissa || st == ExpDigits);
  return {i, complete, mantissa, expNegative ? -exponent : exponent};
}

// The scanned number times 10^shift, rounded once.
double ToDouble(const Scan& r, int shift = 0) {
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  // "1.5e2k" arrives as mantissa "1.5", exponent 2 and shift 3, so strtod_l reads "1.5e5" and
  // gives 150000.
  const std::string canon = r.mantissa + "e" + std::to_string(r.exponent + shift);
  return strtod_l(canon.c_str(), nullptr, cLocale);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsHz(std::string_view s) { return s.size() == 2 && (s[0] == 'h' || s[0] == 'H') && (s[1] == 'z' || s[1] == 'Z'); }

}  // namespace

std::optional<double> ConvertNumberPrefix(std::string_view s) {
  Scan r = ScanNumber(s);
  if (!r.complete) return std::nullopt;
  return ToDouble(r);
}

std::optional<double> TextToFloat(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  Scan r = ScanNumber(s);
  // Trailing spaces are cut beforehand because the scan skips only leading ones; a tab at either
  // end is refused.
  if (!r.complete || r.stop != s.size()) return std::nullopt;
  return ToDouble(r);
}

std::optional<double> FrequencyTextToHz(std::string_view s) {
  s = TrimBlanks(s);
  const Scan r = ScanNumber(s);
  if (!r.complete) return std::nullopt;
  std::string_view unit = TrimBlanks(s.substr(r.stop));
  int shift = 0;
  if (!unit.empty() && (unit[0] == 'k' || unit[0] == 'K')) {
    shift = 3;
  } else if (!unit.empty() && unit[0] == 'M') {
    shift = 6;
  }
  if (shift != 0) unit.remove_prefix(1);
  // Blanks are trimmed before the prefix but not after it: "5 kHz" passes, while "5 k Hz" leaves "
  // Hz" and is refused. A lower-case "m" was not removed and fails here too.
  if (!unit.empty() && !IsHz(unit)) return std::nullopt;
  return ToDouble(r, shift);
}

}  // namespace selvane
