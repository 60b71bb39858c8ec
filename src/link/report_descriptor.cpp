// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/report_descriptor.h"

#include <algorithm>
#include <array>

namespace selvane {

namespace {

enum TKind { kInput, kOutput, kFeature, kKinds };

struct TGlobals {
  uint32_t reportSize = 0;   // bits per field
  uint32_t reportCount = 0;  // fields
  uint8_t reportId = 0;
};

constexpr uint64_t kMaxBits = (kMaxReportLength - 1) * 8;
// Push without a pop nests no deeper than this; further pushes are ignored.
constexpr int kMaxGlobalStack = 16;

}  // namespace

TReportLengths ParseReportLengths(const uint8_t* desc, size_t len) {
  std::array<std::array<uint64_t, 256>, kKinds> bits{};
  std::array<bool, kKinds> seen{};
  TGlobals g;
  std::array<TGlobals, kMaxGlobalStack> stack;
  int depth = 0;

  size_t i = 0;
  while (desc && i < len) {
    const uint8_t prefix = desc[i];
    if (prefix == 0xFE) {  // long item: size, tag, data; carries nothing we need
      if (len - i < 3) break;
      i += 3 + static_cast<size_t>(desc[i + 1]);
      continue;
    }
    const size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    if (len - i - 1 < size) break;
    uint32_t data = 0;
    for (size_t k = 0; k < size; ++k) data |= static_cast<uint32_t>(desc[i + 1 + k]) << (8 * k);
    const int type = (prefix >> 2) & 3, tag = prefix >> 4;
    i += 1 + size;

    if (type == 1) {  // global
      switch (tag) {
        case 7: g.reportSize = data; break;
        case 8: g.reportId = static_cast<uint8_t>(data); break;
        case 9: g.reportCount = data; break;
        case 10:
          if (depth < kMaxGlobalStack) stack[depth++] = g;
          break;
        case 11:
          if (depth > 0) g = stack[--depth];
          break;
        default: break;
      }
    } else if (type == 0) {  // main
      const int kind = tag == 8 ? kInput : tag == 9 ? kOutput : tag == 11 ? kFeature : -1;
      if (kind < 0) continue;
      seen[kind] = true;
      // Both factors are below 2^32, so the product fits; the sum saturates.
      const uint64_t add = static_cast<uint64_t>(g.reportSize) * g.reportCount;
      uint64_t& b = bits[kind][g.reportId];
      b = add >= kMaxBits - b ? kMaxBits : b + add;
    }
  }

  auto length = [&](int kind) -> size_t {
    if (!seen[kind]) return 0;
    const uint64_t longest = *std::max_element(bits[kind].begin(), bits[kind].end());
    return static_cast<size_t>((longest + 7) / 8) + 1;
  };
  return {length(kInput), length(kOutput), length(kFeature)};
}

}  // namespace selvane
