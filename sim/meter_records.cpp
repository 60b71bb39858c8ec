// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/meter_records.h"

#include <algorithm>

#include "link/le_float.h"

namespace selvane::sim {

namespace {

// Answers feature reports from a table of calibration records and can be switched to misbehave in
// several ways. SendFeature rewinds the read position or writes one record by index; ReadFeature
// hands out the record at that position and steps on, so reading the table again takes a new
// request first. The public methods touch the shared fields only under the mutex, so a switch
// falls between transfers, not inside one.
bool InRange(int k) { return k >= 0 && k < TMeterRecords::kRecords; }

}  // namespace

bool TMeterRecords::SendFeature(const uint8_t* buf, size_t len) {
  if (len < kReportLength) return false;
  std::lock_guard lock(mutex_);
  if (std::all_of(buf, buf + kReportLength, [](uint8_t b) { return b == 0; })) {
    readPos_ = 0;
    ++requests_;
    return true;
  }
  // Computed as int, so a code below 0xA0 turns negative and is refused: 0xA5 gives record 5, 0x10
  // gives -144.
  const int k = buf[1] - kWriteCode;
  if (!InRange(k)) return false;
  // Returns before counting, so writes_ stays at the limit and later writes fail as well.
  if (writesFailFrom_ >= 0 && writes_ >= writesFailFrom_) return false;
  ++writes_;
  if (writesLost_) return true;
  TRecord& r = records_[k];
  r.gain = GetFloatLE(buf + 2);
  r.offset = GetFloatLE(buf + 6);
  // A stored write makes the record valid, unless it is stuck; gain and offset change either way.
  r.status = stuck_[k] ? kNotValid : 0;
  return true;
}

size_t TMeterRecords::ReadFeature(uint8_t* buf, size_t len) {
  if (len < kReportLength) return 0;
  std::lock_guard lock(mutex_);
  if (readsFail_ || !InRange(readPos_)) return 0;
  // The position moves on even if the answer is cut short. After record 27 it stands at 28 and
  // reads give 0 until the next request.
  const TRecord& r = records_[readPos_++];
  uint8_t report[kReportLength] = {};
  // An answer carries no code byte, so its floats sit one byte earlier than in a write.
  PutFloatLE(report + 1, r.gain);
  PutFloatLE(report + 5, r.offset);
  report[9] = r.status;
  std::copy(report, report + answerLength_, buf);
  return answerLength_;
}

TMeterRecords::TRecord TMeterRecords::Get(int k) const {
  std::lock_guard lock(mutex_);
  return InRange(k) ? records_[k] : TRecord{};
}

void TMeterRecords::Set(int k, TRecord r) {
  std::lock_guard lock(mutex_);
  if (InRange(k)) records_[k] = r;
}

void TMeterRecords::Clear() {
  std::lock_guard lock(mutex_);
  records_.fill(TRecord{});
}

void TMeterRecords::SetReadsFail(bool fail) {
  std::lock_guard lock(mutex_);
  readsFail_ = fail;
}

void TMeterRecords::SetAnswerLength(size_t n) {
  std::lock_guard lock(mutex_);
  answerLength_ = std::min(n, kReportLength);
}

void TMeterRecords::SetWritesLost(bool lost) {
  std::lock_guard lock(mutex_);
  writesLost_ = lost;
}

void TMeterRecords::SetWritesFailAfter(int n) {
  std::lock_guard lock(mutex_);
  // Counted from the writes so far: after 40 writes, n = 3 gives 43, so three more are accepted.
  writesFailFrom_ = n < 0 ? -1 : writes_ + n;
}

void TMeterRecords::SetStuckInvalid(int k, bool stuck) {
  std::lock_guard lock(mutex_);
  if (!InRange(k)) return;
  stuck_[k] = stuck;
  // Takes effect at once; after release, the status stays until the record is next written, set or
  // cleared.
  if (stuck) records_[k].status = kNotValid;
}

int TMeterRecords::ReadPosition() const {
  std::lock_guard lock(mutex_);
  return readPos_;
}

int TMeterRecords::WritesReceived() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

int TMeterRecords::RequestsReceived() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace selvane::sim
