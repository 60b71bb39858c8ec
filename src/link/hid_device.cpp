// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/hid_device.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "link/generator_words.h"
#include "link/meter_report.h"

namespace selvane {

// Carries out transfers on a device that may vanish at any moment. Sends and the lag query go
// straight to WithTransport, reads go there through ReadThrough's buffer. The public transfer
// methods take transfer_ first, and WithTransport then takes state_ briefly before and after the
// call on the transport. Until Open has succeeded, and again after Close, a transfer gives the
// empty value of its result type: false, 0 or no lag.
THidDevice::THidDevice(IHidBus& bus, THidDeviceInfo info)
    : bus_(bus),
      info_(std::move(info)),
      word_(std::max<size_t>(info_.featureReportLength, 4), 0),
      // Room for the meter's report and either declared length, so the
      // tick's reads never allocate.
      scratch_(std::max({info_.inputReportLength, info_.featureReportLength, kMeterReportSize}), 0) {}

THidDevice::~THidDevice() = default;

bool THidDevice::Open(std::string& error) {
  {
    std::lock_guard lock(state_);
    if (closed_) {
      error = "the device has gone";
      return false;
    }
    if (transport_) return true;
  }
  std::unique_ptr<IHidTransport> t = bus_.Open(info_, error);
  if (!t) return false;
  // The bus opened the transport with state_ released, so closed_ has to be checked again. On the
  // early return this lock, declared after t, is released before t frees the unused transport.
  std::lock_guard lock(state_);
  if (closed_) {
    error = "the device has gone";
    return false;
  }
  transport_ = std::move(t);
  return true;
}

void THidDevice::Close() {
  // Declared outside the locked block, so the transport is destroyed after state_ has been
  // released.
  std::unique_ptr<IHidTransport> gone;
  {
    std::lock_guard lock(state_);
    closed_ = true;
    if (!inUse_) gone = std::move(transport_);  // else the transfer under way frees it
  }
}

template <class Transfer>
auto THidDevice::WithTransport(Transfer&& transfer) {
  // Caller holds transfer_, so at most one transfer uses the transport.
  using TResult = decltype(transfer(std::declval<IHidTransport&>()));
  IHidTransport* t = nullptr;
  {
    std::lock_guard lock(state_);
    if (closed_ || !transport_) return TResult{};
    inUse_ = true;
    // The bare pointer stays valid without the lock: while inUse_ is set, Close leaves transport_
    // in place.
    t = transport_.get();
  }
  const TResult result = transfer(*t);
  std::unique_ptr<IHidTransport> gone;
  {
    std::lock_guard lock(state_);
    inUse_ = false;
    if (closed_) gone = std::move(transport_);
  }
  return gone ? TResult{} : result;
}

bool THidDevice::SendWord(uint32_t word) {
  std::lock_guard lock(transfer_);
  const std::array<uint8_t, 4> r = GeneratorReport(word);
  // The constructor gives word_ at least 4 bytes, so the copy fits; with a feature report length
  // of 8, four zeros follow.
  std::copy(r.begin(), r.end(), word_.begin());
  return WithTransport([this](IHidTransport& t) { return t.SendFeature(word_.data(), word_.size()); });
}

bool THidDevice::SendFeature(const uint8_t* buf, size_t len) {
  if (!buf || len == 0) return false;
  std::lock_guard lock(transfer_);
  return WithTransport([&](IHidTransport& t) { return t.SendFeature(buf, len); });
}

template <class Transfer>
size_t THidDevice::ReadThrough(uint8_t* buf, size_t len, Transfer&& transfer) {
  if (!buf || len == 0) return 0;
  std::lock_guard lock(transfer_);
  if (scratch_.size() < len) scratch_.resize(len);
  std::memcpy(scratch_.data(), buf, len);  // the report ID, and whatever a short answer leaves
  const size_t arrived = std::min(WithTransport([&](IHidTransport& t) { return transfer(t, scratch_.data(), len); }),
                                  len);
  if (arrived == 0) return 0;
  // Copies all len bytes: if 10 of 83 arrive, the other 73 are the caller's own, put into scratch_
  // above, unless the transport overwrote them.
  std::memcpy(buf, scratch_.data(), len);
  return arrived;
}

size_t THidDevice::ReadInputReport(uint8_t* buf, size_t len) {
  return ReadThrough(buf, len, [](IHidTransport& t, uint8_t* b, size_t n) { return t.ReadInputReport(b, n); });
}

std::optional<double> THidDevice::ReportLag() {
  std::lock_guard lock(transfer_);
  return WithTransport([](IHidTransport& t) { return t.ReportLag(); });
}

size_t THidDevice::ReadFeature(uint8_t* buf, size_t len) {
  return ReadThrough(buf, len, [](IHidTransport& t, uint8_t* b, size_t n) { return t.ReadFeature(b, n); });
}

}  // namespace selvane
