// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/cal_records.h"

#include "link/le_float.h"

namespace selvane {

// The slot needs room for 10 bytes; k from 0 to 27 gives codes 0xA0 to 0xBB.
void EncodeWriteRecord(uint8_t* slot, int k, CalEntry e) {
  slot[0] = 0;
  slot[1] = static_cast<uint8_t>(kRecordCodeBase + k);
  PutFloatLE(slot + 2, e.Gain);
  PutFloatLE(slot + 6, e.Offset);
}

// Unlike the write report there is no code byte, so the floats start one byte earlier.
TReadRecord DecodeReadRecord(const uint8_t* slot) { return {{GetFloatLE(slot + 1), GetFloatLE(slot + 5)}, slot[9]}; }

}  // namespace selvane
