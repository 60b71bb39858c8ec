// SPDX-License-Identifier: GPL-3.0-or-later
// Colours as 0x00BBGGRR (blue in the high byte) and the named ones the
// window and the graph use. Pure constants.
#pragma once

#include <cstdint>

namespace selvane {

using TColor = uint32_t;  // 0x00BBGGRR

inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clBlack = 0x000000;

}  // namespace selvane
