#include "sim/meter_records.h"

#include <algorithm>
#include <bit>

namespace selvane::sim {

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

bool InRange(int k) { return k >= 0 && k < TMeterRecords::kRecords; }

}  // namespace

bool TMeterRecords::SendFeature(const uint8_t* buf, size_t len) {
  if (len < kReportLength) return false;
  std::lock_guard lock(mutex_);
  if (std::all_of(buf, buf + kReportLength, [](uint8_t b) { return b == 0; })) {
    readPos_ = 0;
    return true;
  }
  const int k = buf[1] - kWriteCode;
  if (!InRange(k)) return false;
  ++writes_;
  if (writesLost_) return true;
  TRecord& r = records_[k];
  r.gain = GetFloat(buf + 2);
  r.offset = GetFloat(buf + 6);
  r.status = stuck_[k] ? kNotValid : 0;
  return true;
}

bool TMeterRecords::ReadFeature(uint8_t* buf, size_t len) {
  if (len < kReportLength) return false;
  std::lock_guard lock(mutex_);
  if (readsFail_ || !InRange(readPos_)) return false;
  const TRecord& r = records_[readPos_++];
  buf[0] = 0;
  PutFloat(buf + 1, r.gain);
  PutFloat(buf + 5, r.offset);
  buf[9] = r.status;
  return true;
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

void TMeterRecords::SetWritesLost(bool lost) {
  std::lock_guard lock(mutex_);
  writesLost_ = lost;
}

void TMeterRecords::SetStuckInvalid(int k, bool stuck) {
  std::lock_guard lock(mutex_);
  if (!InRange(k)) return;
  stuck_[k] = stuck;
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

}  // namespace selvane::sim
