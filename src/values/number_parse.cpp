#include "values/number_parse.h"

#include <cstdlib>
#include <locale.h>
#include <string>

namespace selvane {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Scan {
  size_t stop;  // index of the first character that breaks the syntax
  bool complete;
  std::string canon;  // the accepted number without blanks, for strtod
};

Scan ScanNumber(std::string_view s) {
  enum State { Start, Sign, Mantissa, ExpMark, ExpSign, ExpDigits } st = Start;
  bool dot = false;
  bool mantissaDigits = false;
  std::string sign, mantissa, exponent;
  size_t i = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    bool ok = true;
    switch (st) {
      case Start:
        if (c == ' ') break;
        if (c == '+' || c == '-') {
          sign.push_back(c);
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
        } else if (c == 'e' || c == 'E') {
          st = ExpMark;
        } else {
          ok = false;
        }
        break;
      case ExpMark:
        if (c == '+' || c == '-' || IsDigit(c)) {
          exponent.push_back(c);
          st = IsDigit(c) ? ExpDigits : ExpSign;
        } else {
          ok = false;
        }
        break;
      case ExpSign:
      case ExpDigits:
        if (IsDigit(c)) {
          exponent.push_back(c);
          st = ExpDigits;
        } else {
          ok = false;
        }
        break;
    }
    if (!ok) break;
  }
  Scan r{i, st == Mantissa || st == ExpDigits, sign};
  r.canon += mantissaDigits ? mantissa : "0";
  if (!exponent.empty()) r.canon += "e" + exponent;
  return r;
}

double ToDouble(const std::string& canon) {
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return strtod_l(canon.c_str(), nullptr, cLocale);
}

}  // namespace

std::optional<double> ConvertNumberPrefix(std::string_view s) {
  Scan r = ScanNumber(s);
  if (!r.complete) return std::nullopt;
  return ToDouble(r.canon);
}

std::optional<double> TextToFloat(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  Scan r = ScanNumber(s);
  if (!r.complete || r.stop != s.size()) return std::nullopt;
  return ToDouble(r.canon);
}

}  // namespace selvane
