// SPDX-License-Identifier: GPL-3.0-or-later
// Report lengths read from a HID report descriptor, the way the Windows HID
// parser gives them (HidP_GetCaps): for each kind of report, the longest one
// in bytes plus one byte for the report ID, also on a device that uses no
// report IDs; 0 for a kind the device has none of. Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace selvane {

// No hidraw transfer carries more; longer declarations are cut to this.
inline constexpr size_t kMaxReportLength = 16384;

struct TReportLengths {
  size_t input = 0;
  size_t output = 0;
  size_t feature = 0;
  bool operator==(const TReportLengths&) const = default;
};

// A truncated or malformed descriptor yields the lengths of what came before
// the fault.
TReportLengths ParseReportLengths(const uint8_t* desc, size_t len);

}  // namespace selvane
