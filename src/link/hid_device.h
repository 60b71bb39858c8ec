// SPDX-License-Identifier: GPL-3.0-or-later
// One device on a HID bus as the controller hands it out: what the bus listed,
// and the transport once it is claimed. The transfers come from the timer
// thread and the window thread; one lock serialises them (an open device is
// not safe for two threads at once). Close never takes that lock, so a
// removal never waits for a transfer under way: it marks the device gone, and
// the transport is freed by Close when no transfer uses it, else by that
// transfer as it ends. Open and Close run on the window thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/hid.h"

namespace selvane {

class THidDevice final : public IHidDevice {
 public:
  THidDevice(IHidBus& bus, THidDeviceInfo info);
  ~THidDevice() override;
  THidDevice(const THidDevice&) = delete;
  THidDevice& operator=(const THidDevice&) = delete;

  std::string ProductString() override { return info_.product; }
  uint16_t VendorID() override { return info_.vendorId; }
  uint16_t ProductID() override { return info_.productId; }
  size_t InputReportLength() override { return info_.inputReportLength; }
  size_t FeatureReportLength() override { return info_.featureReportLength; }

  // The word's four bytes, then zeros up to the feature report length (at
  // least the four bytes are sent, whatever the device declares).
  bool SendWord(uint32_t word) override;
  // The reads return the bytes that arrived (0: failed, buf unchanged).
  size_t ReadInputReport(uint8_t* buf, size_t len) override;
  bool SendFeature(const uint8_t* buf, size_t len) override;
  size_t ReadFeature(uint8_t* buf, size_t len) override;
  std::optional<double> ReportLag() override;

  const THidDeviceInfo& Info() const { return info_; }
  // Opens the transport; false with the bus's reason. A closed device stays
  // closed. Window thread.
  bool Open(std::string& error);
  // The device has gone: every later transfer fails, and one under way
  // counts as failed. Window thread; returns at once.
  void Close();

 private:
  // Runs one transfer on the open transport, under transfer_; its result, or
  // false / 0 when the device is closed before or during it.
  template <class Transfer>
  auto WithTransport(Transfer&& transfer);
  // Runs a read through the scratch room so that a failed transfer leaves
  // the caller's buffer exactly as it was; the bytes that arrived.
  template <class Transfer>
  size_t ReadThrough(uint8_t* buf, size_t len, Transfer&& transfer);

  IHidBus& bus_;
  const THidDeviceInfo info_;
  std::mutex transfer_;                       // held across a transfer
  std::mutex state_;                          // held for moments only, never across a transfer
  std::unique_ptr<IHidTransport> transport_;  // under state_
  bool closed_ = false;                       // under state_
  bool inUse_ = false;                        // under state_: a transfer runs on transport_
  std::vector<uint8_t> word_;                 // under transfer_; bytes after 3 stay zero
  std::vector<uint8_t> scratch_;              // under transfer_
};

}  // namespace selvane
