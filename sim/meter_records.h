// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual meter's 28 calibration records and the feature reports that
// read and write them: a read request (ten zero bytes) rewinds the read
// position, each feature read then returns the next record (ID, Gain,
// Offset, status byte); a report with code 0xA0 + k in byte 1 writes record
// k. Records keep their contents for as long as the object lives, across
// unplugging. Any thread; a mutex serialises the transfers and the switches.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace selvane::sim {

class TMeterRecords {
 public:
  static constexpr int kRecords = 28;
  static constexpr size_t kReportLength = 10;
  static constexpr uint8_t kWriteCode = 0xA0;
  static constexpr uint8_t kNotValid = 0xFF;

  struct TRecord {
    float gain = 0;
    float offset = 0;
    uint8_t status = kNotValid;  // 0 = valid
  };

  // A read request or a record write; false, changing nothing, for a short
  // report or a code outside 0xA0..0xBB.
  bool SendFeature(const uint8_t* buf, size_t len);
  // The record at the read position, then the position moves on; the bytes
  // written (10, or the answer length set). 0, leaving buf as it was, past
  // record 27, for a short buffer or while reads are switched to fail.
  size_t ReadFeature(uint8_t* buf, size_t len);

  TRecord Get(int k) const;
  void Set(int k, TRecord r);
  // Every record as a fresh meter holds it: zero and not valid.
  void Clear();
  // Reads fail from now on (until switched back).
  void SetReadsFail(bool fail);
  // Each record read answers with only its first n bytes (0..10), as a meter
  // whose reports come short; 10 restores whole answers.
  void SetAnswerLength(size_t n);
  // Writes are acknowledged but not stored, so a read-back shows the old values.
  void SetWritesLost(bool lost);
  // From now on the first n record writes are stored and every later one
  // fails (not stored, the transfer reports failure), as a meter that stops
  // part-way through a save; a negative n switches it off.
  void SetWritesFailAfter(int n);
  // Record k reports "not valid" whatever is written to it.
  void SetStuckInvalid(int k, bool stuck);
  int ReadPosition() const;
  int WritesReceived() const;
  // Read requests received (a power-on makes one too).
  int RequestsReceived() const;

 private:
  mutable std::mutex mutex_;
  std::array<TRecord, kRecords> records_{};
  std::array<bool, kRecords> stuck_{};
  int readPos_ = 0;
  int writes_ = 0;
  int requests_ = 0;
  size_t answerLength_ = kReportLength;
  bool readsFail_ = false;
  bool writesLost_ = false;
  int writesFailFrom_ = -1;  // the write count from which writes fail; -1: never
};

}  // namespace selvane::sim
