// SPDX-License-Identifier: GPL-3.0-or-later
#include "values/value_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace selvane {

namespace {

// Turns frequencies, voltages and levels into short display texts. The unit functions choose a
// range by size, scale the value to its unit and let Fixed write it, with fewer decimals as the
// number grows within a unit. Fixed rounds on decimal digits taken from snprintf, while
// DbHundredths leaves the rounding to snprintf.
constexpr int kSigDigits = 18;

}  // namespace

std::string Fixed(long double x, int precision, int decimals) {
  // NaN and infinity must leave here: their printed text has no exponent, and the parse below
  // would look for one past its end.
  if (std::isnan(x)) return "NAN";
  if (std::isinf(x)) return x < 0 ? "-INF" : "INF";

  // Decimal expansion to 18 significant digits: d.ddd...e±XX.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*Le", kSigDigits - 1, std::fabs(x));
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  int exponent = std::atoi(p + 1);  // power of ten of digits[0]
  if (x == 0) exponent = 0;

  // Lowest decimal position kept: the stricter of the two limits.
  int lowest = std::max(exponent - precision + 1, -decimals);
  // Fixed(1234.5678, 5, 3): exponent 3, lowest max(-1, -3) = -1, keep 5. The digits 12345 round up
  // to 12346 and are laid out as "1234.600".
  int keep = exponent - lowest + 1;  // digits kept from the expansion
  bool carry = false;
  if (keep < 0) {
    digits.clear();
  } else if (keep < static_cast<int>(digits.size())) {
    // keep may be 0: 0.006 at two decimals keeps no digit, but its 6 rounds up and the carry gives
    // 0.01.
    bool up = digits[keep] >= '5';  // half away from zero
    digits.resize(keep);
    if (up) {
      int i = keep - 1;
      for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        carry = true;
      }
    }
  }
  if (carry) {
    digits.insert(digits.begin(), '1');
    ++exponent;
  }
  // Value = 0.digits × 10^(exponent+1); lay it out with `decimals` decimals.
  bool allZero = digits.find_first_not_of('0') == std::string::npos;
  std::string intPart, fracPart;
  for (int pos = std::max(exponent, 0); pos >= -decimals; --pos) {
    int idx = exponent - pos;
    char c = (idx >= 0 && idx < static_cast<int>(digits.size())) ? digits[idx] : '0';
    (pos >= 0 ? intPart : fracPart).push_back(c);
  }
  std::string out;
  // A negative value that rounds to zero loses its sign: -0.004 at two decimals gives "0.00".
  if (x < 0 && !allZero) out.push_back('-');
  out += intPart;
  if (decimals > 0) {
    out.push_back('.');
    out += fracPart;
  }
  return out;
}

std::string FreqToText(int extra, double f) {
  const long double v = f;
  const int a = extra;
  if (std::isnan(v) || v < 0) return " ???";
  if (v < 0.1L) return " 0 Hz";
  if (v < 0.999995L) return Fixed(v, 6, a + 3) + " Hz";
  if (v < 9.99995L) return Fixed(v, 5, a + 2) + " Hz";
  if (v < 99.9995L) return Fixed(v, 5, a + 1) + " Hz";
  if (v < 999.995L) return Fixed(v, 5, a) + " Hz";
  // The max matters: a negative count would convert to a huge string length.
  if (v < 1000.06L) return "1.00" + std::string(std::max(a, 0), '0') + " KHz";
  if (v < 9999.95L) return Fixed(v / 1000.0L, 5, a + 2) + " KHz";
  if (v < 99999.5L) return Fixed(v / 1000.0L, 5, a + 1) + " KHz";
  if (v < 999995.0L) return Fixed(v / 1000.0L, 5, a) + " KHz";
  if (v < 9999950.0L) return Fixed(v / 1000000.0L, 5, a + 2) + " MHz";
  if (v < 99999500.0L) return Fixed(v / 1000000.0L, 5, a + 1) + " MHz";
  return "OVF";
}

std::string VoltToText(double volts) {
  const long double v = volts;
  const long double m = std::fabs(v);
  if (m < 0.00005L) return "0 mV";
  // 0.009996 V is past this limit, since two decimals would give "10.00"; the next range writes
  // "10.0 mV".
  if (m < 0.009995L) return Fixed(v * 1000.0L, 5, 2) + " mV";
  if (m < 0.09995L) return Fixed(v * 1000.0L, 5, 1) + " mV";
  if (m < 0.9995L) return Fixed(v * 1000.0L, 5, 0) + " mV";
  if (m < 9.995L) return Fixed(v, 5, 2) + " V";
  if (m < 99.95L) return Fixed(v, 5, 1) + " V";
  return "OVF";
}

std::string DbToText(double db) {
  const long double d = db;
  const long double m = std::fabs(d);
  // Takes the place of the minus sign, so 3.01 and -3.01 have equal width.
  const std::string pad = d >= 0 ? " " : "";
  if (m < 0.005L) return " 0 dB";
  if (m < 9.995L) return pad + Fixed(d, 5, 2) + " dB";
  if (m < 99.95L) return pad + Fixed(d, 5, 1) + " dB";
  if (m < 999.5L) return pad + Fixed(d, 5, 0) + " dB";
  return "OVF dB";
}

std::string DbHundredths(double d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", d);
  const std::string s = buf;
  // -0.004 prints as "-0.00"; the sign is cut off.
  return s == "-0.00" ? s.substr(1) : s;
}

}  // namespace selvane
