// SPDX-License-Identifier: GPL-3.0-or-later
// The meter's 83-byte input report: report ID, the first sample slot to use,
// then 27 groups of three bytes with two 12-bit samples each. Pure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace selvane {

inline constexpr size_t kMeterReportSize = 83;
inline constexpr int kMeterSlots = 54;

using TMeterReport = uint8_t[kMeterReportSize];

// Calls push(sample) for every fresh sample of the report, in slot order.
template <class Push>
void UnpackReport(const uint8_t (&report)[kMeterReportSize], Push&& push) {
  const int s = report[1];
  const int b = s + (s >> 1) + 2;
  const int n = (kMeterSlots - s) / 2;
  for (int i = 0; i < n; ++i) {
    const uint8_t b0 = report[b + 3 * i], b1 = report[b + 3 * i + 1], b2 = report[b + 3 * i + 2];
    push(static_cast<uint16_t>((b1 & 0xF0) * 16 + b0));
    push(static_cast<uint16_t>((b1 & 0x0F) * 256 + b2));
  }
}

// The three bytes that carry samples a (even slot) and b (odd slot).
inline void PackSamples(uint8_t* group, uint16_t a, uint16_t b) {
  group[0] = static_cast<uint8_t>(a & 0xFF);
  group[1] = static_cast<uint8_t>((a >> 8) * 16 + (b >> 8));
  group[2] = static_cast<uint8_t>(b & 0xFF);
}

}  // namespace selvane
