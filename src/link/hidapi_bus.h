// SPDX-License-Identifier: GPL-3.0-or-later
// The real instruments: a HID bus over hidapi (the hidraw backend on Linux).
// hidapi is initialised once per process before first use, and its listing
// and opening are serialised process-wide. Listing opens nothing: product
// strings come from the enumeration, report lengths from the report
// descriptor (DeviceReportLengths). A node that udev has not finished with
// is not listed until it has. List and Open run on the window thread;
// the transports it opens are used under their device object's lock.
#pragma once

#include <functional>
#include <string>
#include <unordered_set>

#include "link/hid.h"
#include "link/udev_monitor.h"

struct hid_device_info;

namespace selvane {

// Whether a node that hidapi lists may be offered yet. Window thread.
using TNodeReady = std::function<bool(const std::string& devnode)>;

class THidapiBus final : public IHidBus {
 public:
  // By default a node is offered once udev has finished with it: listed
  // before, its open would fail for want of the access udev is about to give.
  explicit THidapiBus(TNodeReady ready = UdevHasInitialised);
  std::vector<THidDeviceInfo> List() override;
  std::unique_ptr<IHidTransport> Open(const THidDeviceInfo& info, std::string& error) override;

 private:
  TNodeReady ready_;
  std::unordered_set<std::string> offered_;  // keys of the last List
};

// The devices of hidapi's list `all`, in its order, whose nodes are ready or
// whose keys are among those `offered` before.
std::vector<THidDeviceInfo> ReadyDevices(const hid_device_info* all, const TNodeReady& ready,
                                         const std::unordered_set<std::string>& offered);

// UTF-8 of a product string as hidapi gives it: at most 254 UTF-16 units, up
// to the first NUL; a character that is not one becomes U+FFFD.
std::string ProductStringToUtf8(const wchar_t* s);

}  // namespace selvane
