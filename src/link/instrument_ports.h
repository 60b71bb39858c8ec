// What the engine needs of a claimed instrument. Implemented over hidapi for
// real instruments and by the virtual instruments of sim/.
#pragma once

#include <cstddef>
#include <cstdint>

namespace selvane {

class IGeneratorPort {
 public:
  virtual ~IGeneratorPort() = default;
  // Sends one command word as a feature report; false when the transfer failed.
  virtual bool SendWord(uint32_t word) = 0;
};

class IMeterPort {
 public:
  virtual ~IMeterPort() = default;
  // Reads one input report into buf (at most len bytes); false on failure.
  virtual bool ReadInputReport(uint8_t* buf, size_t len) = 0;
};

}  // namespace selvane
