// SPDX-License-Identifier: GPL-3.0-or-later
// A 32-bit float as the instruments carry it in their reports: four bytes,
// least significant first. Pure.
#pragma once

#include <bit>
#include <cstdint>

namespace selvane {

inline void PutFloatLE(uint8_t* p, float v) {
  const uint32_t u = std::bit_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

inline float GetFloatLE(const uint8_t* p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
  return std::bit_cast<float>(u);
}

}  // namespace selvane
