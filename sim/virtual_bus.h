// SPDX-License-Identifier: GPL-3.0-or-later
// A bus of virtual HID devices, for tests and the bench program. Devices are
// plugged and unplugged from any thread; the controller above lists and opens
// them on the window thread, and the transports it opens are used from the
// timer thread and the window thread under the controller's own lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/hid.h"

namespace selvane::sim {

// The device side of a virtual instrument. Called with the bus's lock not
// held; implementations serialise their own state.
class IVirtualDevice {
 public:
  virtual ~IVirtualDevice() = default;
  // As the HID transports': the reads return the bytes that arrived, 0 when
  // nothing did.
  virtual bool SendFeature(const uint8_t* buf, size_t len) = 0;
  virtual size_t ReadFeature(uint8_t* buf, size_t len) = 0;
  virtual size_t ReadInputReport(uint8_t* buf, size_t len) = 0;
  // The report's lag, where the device models one (the meter does).
  virtual std::optional<double> ReportLag() { return std::nullopt; }
};

class TVirtualBus : public IHidBus {
 public:
  TVirtualBus();
  ~TVirtualBus() override;

  // Returns the new key (info.key is ignored); a key is never reused. Any thread.
  std::string Plug(THidDeviceInfo info, std::shared_ptr<IVirtualDevice> device);
  // Transports opened on the device fail from then on and leave buffers as
  // they were. A transfer under way is not waited for (as a real device's
  // removal does not wait): it fails when it comes back, and no transfer
  // starts on the device after this returns. Unknown keys are ignored. Any
  // thread.
  void Unplug(const std::string& key);
  // Open fails with this reason from now on; an empty reason lets it open again.
  void SetOpenError(const std::string& key, std::string reason);
  // Called after every Plug/Unplug, on the thread that called it, without the
  // bus's lock held.
  void SetChangeCallback(std::function<void()> cb);

  std::vector<THidDeviceInfo> List() override;
  std::unique_ptr<IHidTransport> Open(const THidDeviceInfo& info, std::string& error) override;

  // Shared with the transports so that they learn of an unplug; public only
  // for the transport type in the source file.
  struct TSlot;

 private:
  void NotifyChange();

  std::mutex mutex_;
  uint64_t nextKey_ = 1;
  std::map<std::string, std::shared_ptr<TSlot>> slots_;  // plugged devices, by key
  std::map<std::string, std::string> openErrors_;
  std::function<void()> changeCallback_;
};

}  // namespace selvane::sim
