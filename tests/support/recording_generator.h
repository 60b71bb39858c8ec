// SPDX-License-Identifier: GPL-3.0-or-later
// A generator port that records every command word sent to it, and can
// lose some.
#pragma once

#include <cstdint>
#include <vector>

#include "link/instrument_ports.h"

namespace selvane::test {

class TRecordingGenerator : public IGeneratorPort {
 public:
  // The next `failures` words are lost: not recorded, the send fails.
  bool SendWord(uint32_t word) override {
    if (failures > 0) {
      --failures;
      return false;
    }
    words.push_back(word);
    return true;
  }
  int failures = 0;
  std::vector<uint32_t> Take() {
    std::vector<uint32_t> w;
    w.swap(words);
    return w;
  }
  std::vector<uint32_t> words;
};

}  // namespace selvane::test
