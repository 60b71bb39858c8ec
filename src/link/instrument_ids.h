// SPDX-License-Identifier: GPL-3.0-or-later
// How the two instruments are told apart: one vendor/product ID pair, and the
// USB product string, compared exactly after trimming. Pure.
#pragma once

#include <string>
#include <string_view>

namespace selvane {

inline constexpr std::string_view kSelgenName = "Selgen";
inline constexpr std::string_view kSelmetName = "Selmet";

// Removes every character of code 0x20 or below (blanks and control
// characters) from both ends. Works on UTF-8 bytes: no byte of a multi-byte
// sequence is that low.
inline std::string TrimProduct(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace selvane
