// SPDX-License-Identifier: GPL-3.0-or-later
// The generator's 24-bit command words and the 4-byte feature report that
// carries one. Pure.
#pragma once

#include <array>
#include <cstdint>

namespace selvane {

constexpr uint32_t CmdRun(bool on) { return on ? 1u : 0u; }
constexpr uint32_t CmdLevel(int code) { return 0x40000u + (static_cast<uint32_t>(code) & 0xFFu); }
constexpr uint32_t CmdStop1(bool initPending) { return initPending ? 0x1C2100u : 0x102100u; }
inline constexpr uint32_t kCmdStop2 = 0x20000;
inline constexpr uint32_t kCmdStop3 = 0x10000;
inline constexpr uint32_t kCmdSetup = 0x200400;
// Sets the generator's tuning word to bits 8..27 of w, bits 0..7 zero.
constexpr uint32_t CmdFreqCoarse(int32_t w) { return 0x400000u + ((static_cast<uint32_t>(w) & 0xFFFFF00u) >> 8); }
// Adds d (-0x3FFFFF..+0x3FFFFF) to the generator's tuning word.
constexpr uint32_t CmdFreqFine(int32_t d) { return 0x800000u + ((static_cast<uint32_t>(d) + 0x400000u) & 0x7FFFFFu); }
// Largest change of the tuning word that one fine word carries.
inline constexpr int32_t kMaxFineStep = 0x3FFFFF;

// Report ID 0, then bits 16..23, 0..7 and 8..15 of the word.
constexpr std::array<uint8_t, 4> GeneratorReport(uint32_t word) {
  return {0, static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
}

}  // namespace selvane
