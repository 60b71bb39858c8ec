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
  // reported (OnArrival), in the bus's order. Never nested: called while one
  // of its events runs, it only notes that the bus must be read again, which
  // happens as soon as the running rescan is done.
  void Rescan();

  // Raises OnEnumerate for each listed device in list order until a handler
  // returns false. Not reentered from its own handlers.
  void EnumerateDevices();

  // Claims the listed device at `idx`: opens it and reserves it, so it is
  // never handed out by a claim again. Null, with the reason in `error`,
  // when the index is not listed, the device is already claimed or it cannot
  // be opened (it stays unclaimed then, and a later claim tries again).
  IHidDevice* ClaimDevice(int idx, std::string& error);

  // The devices listed now.
  int Count() const { return static_cast<int>(listed_.size()); }

 private:
  struct TEntry {
    THidDevice* device;
    bool claimed = false;
  };
  void ScanOnce();

  IHidBus& bus_;
  IHidEvents* events_ = nullptr;
  // Every device object ever made: handed-out references stay valid.
  std::vector<std::unique_ptr<THidDevice>> all_;
  std::vector<TEntry> listed_;
  bool inEvent_ = false;
  bool rescanAgain_ = false;
  bool enumerating_ = false;
};

}  // namespace selvane
