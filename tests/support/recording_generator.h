// A generator port that records every command word sent to it.
#pragma once

#include <cstdint>
#include <vector>

#include "link/instrument_ports.h"

namespace selvane::test {

class TRecordingGenerator : public IGeneratorPort {
 public:
  bool SendWord(uint32_t word) override {
    words.push_back(word);
    return true;
  }
  std::vector<uint32_t> Take() {
    std::vector<uint32_t> w;
    w.swap(words);
    return w;
  }
  std::vector<uint32_t> words;
};

}  // namespace selvane::test
