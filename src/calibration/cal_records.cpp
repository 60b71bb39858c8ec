#include "calibration/cal_records.h"

#include <bit>

namespace selvane {

namespace {

void PutFloat(uint8_t* p, float v) {
  const uint32_t u = std::bit_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

float GetFloat(const uint8_t* p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
  return std::bit_cast<float>(u);
}

}  // namespace

void EncodeWriteRecord(uint8_t* slot, int k, CalEntry e) {
  slot[0] = 0;
  slot[1] = static_cast<uint8_t>(kRecordCodeBase + k);
  PutFloat(slot + 2, e.Gain);
  PutFloat(slot + 6, e.Offset);
}

TReadRecord DecodeReadRecord(const uint8_t* slot) {
  return {{GetFloat(slot + 1), GetFloat(slot + 5)}, slot[9]};
}

}  // namespace selvane
