// SPDX-License-Identifier: GPL-3.0-or-later
// The HID controller: keeps the list of devices on a bus, raises arrivals and
// removals when the bus's list changes, enumerates the list and claims
// devices for their users. Qt-free; the window's glue calls Rescan when the
// bus may have changed (and once after the message loop has begun, so the
// devices present at start arrive then).
//
// Threads: everything here runs on the window thread. The device objects it
// hands out are used from the timer thread too (see THidDevice); each stays
// valid for the controller's lifetime, also after its removal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/hid.h"
#include "link/hid_device.h"

namespace selvane {

class THidController {
 public:
  explicit THidController(IHidBus& bus);
  ~THidController();
  THidController(const THidController&) = delete;
  THidController& operator=(const THidController&) = delete;

  // Who hears the events; null: nobody.
  void SetEvents(IHidEvents* events) { events_ = events; }

  // Compares the bus's list with the controller's: each device that has gone
  // is closed and reported (OnRemoval), then each new one is appended and
  // reported (OnArrival), in the bus's order. A device listed before whose
  // last claim failed to open, and that is still unclaimed, is then reported
  // as arriving once more, so it is tried again at each change until it is
  // claimed (or no longer asked for). Never nested: called while one
  // of its events runs, it only notes that the bus must be read again, which
  // happens as soon as the running rescan is done.
  void Rescan();

  // Raises OnEnumerate for each listed device in list order until a handler
  // returns false. Not reentered from its own handlers.
  void EnumerateDevices();

  // Claims the listed device at `idx`: opens it and reserves it, so it is
  // never handed out by a claim again. Null, with the reason in `error`,
  // when the index is not listed, the device is already claimed or it cannot
  // be opened (it stays unclaimed then; the next Rescan offers it again).
  IHidDevice* ClaimDevice(int idx, std::string& error);

  // The devices listed now.
  int Count() const { return static_cast<int>(listed_.size()); }

 private:
  struct TEntry {
    THidDevice* device;
    bool claimed = false;
    // The scan during (or after) which its last claim could not open it; 0: none.
    uint64_t openFailedInScan = 0;
  };
  void ScanOnce();

  IHidBus& bus_;
  IHidEvents* events_ = nullptr;
  // Every device object ever made: handed-out references stay valid.
  std::vector<std::unique_ptr<THidDevice>> all_;
  std::vector<TEntry> listed_;
  uint64_t scans_ = 0;  // scans begun, so the first is 1
  bool inEvent_ = false;
  bool rescanAgain_ = false;
  bool enumerating_ = false;
};

}  // namespace selvane
