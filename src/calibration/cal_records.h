// SPDX-License-Identifier: GPL-3.0-or-later
// The 28 calibration records the meter keeps: where each entry of the two
// tables lives, and the 10-byte write and read reports that carry one. Pure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/cal_lookup.h"

namespace selvane {

inline constexpr int kCalRecords = 28;
inline constexpr size_t kRecordSize = 10;  // report ID included
inline constexpr uint8_t kRecordCodeBase = 0xA0;

// The table (probe: CalX10) and entry that record k holds.
struct TRecordPlace {
  bool probe;
  int entry;
};

// Records 0 and 1: the basic conversion of CalX1 and CalX10; 2..14 the other
// CalX1 entries in entry order, 15..27 those of CalX10.
constexpr TRecordPlace RecordPlace(int k) {
  if (k == 0) return {false, kBasicEntry};
  if (k == 1) return {true, kBasicEntry};
  const bool probe = k >= 15;
  const int i = k - (probe ? 15 : 2);  // 0..12 among the 13 non-basic entries
  return {probe, i < kBasicEntry ? i : i + 1};
}

// The record that holds entry `entry` of a table.
constexpr int RecordOf(bool probe, int entry) {
  if (entry == kBasicEntry) return probe ? 1 : 0;
  return (probe ? 15 : 2) + (entry < kBasicEntry ? entry : entry - 1);
}

// Write report of record k: ID 0, code 0xA0 + k, Gain and Offset as
// little-endian single floats.
void EncodeWriteRecord(uint8_t* slot, int k, CalEntry e);

// A record as the meter sent it (ID, Gain, Offset, status byte).
struct TReadRecord {
  CalEntry entry;
  uint8_t status;
};
TReadRecord DecodeReadRecord(const uint8_t* slot);

}  // namespace selvane
