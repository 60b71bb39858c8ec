// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/hid_controller.h"

#include <algorithm>
#include <unordered_set>

namespace selvane {

THidController::THidController(IHidBus& bus) : bus_(bus) {}

THidController::~THidController() {
  for (auto& d : all_) d->Close();
}

void THidController::Rescan() {
  if (inEvent_) {
    rescanAgain_ = true;
    return;
  }
  do {
    rescanAgain_ = false;
    ScanOnce();
  } while (rescanAgain_);
}

void THidController::ScanOnce() {
  ++scans_;
  const std::vector<THidDeviceInfo> now = bus_.List();
  std::unordered_set<std::string> present;
  for (const THidDeviceInfo& info : now) present.insert(info.key);

  inEvent_ = true;
  // Removals first, in list order. Each entry leaves the list before its
  // event, so a handler that enumerates no longer sees it.
  for (size_t i = 0; i < listed_.size();) {
    if (present.count(listed_[i].device->Info().key)) {
      ++i;
      continue;
    }
    THidDevice* gone = listed_[i].device;
    listed_.erase(listed_.begin() + static_cast<std::ptrdiff_t>(i));
    gone->Close();
    if (events_) events_->OnRemoval(*gone);
  }

  std::unordered_set<std::string> known;
  for (const TEntry& e : listed_) known.insert(e.device->Info().key);
  for (const THidDeviceInfo& info : now) {
    if (known.count(info.key)) continue;
    known.insert(info.key);
    all_.push_back(std::make_unique<THidDevice>(bus_, info));
    listed_.push_back({all_.back().get()});
    if (events_) events_->OnArrival(*all_.back());
  }
  // A device whose claim failed to open may have been given to the user
  // since (udev sets a node's access after its rules ran, and tells us with
  // an event that changes nothing in the list): offer it once more, unless a
  // claim has already tried it during this scan.
  for (size_t i = 0; i < listed_.size(); ++i) {
    TEntry& e = listed_[i];
    if (e.openFailedInScan == 0 || e.openFailedInScan == scans_ || e.claimed || !events_) continue;
    e.openFailedInScan = 0;  // a claim that fails again marks it again
    events_->OnArrival(*e.device);
  }
  inEvent_ = false;
}

void THidController::EnumerateDevices() {
  if (enumerating_ || !events_) return;
  enumerating_ = true;
  const bool outer = !inEvent_;
  inEvent_ = true;
  // By index: a handler may claim, never add or remove entries.
  // A handler may also detach the listener (the window closing under a
  // modal box): look again before each call.
  for (size_t i = 0; i < listed_.size(); ++i)
    if (!events_ || !events_->OnEnumerate(*listed_[i].device, static_cast<int>(i))) break;
  if (outer) inEvent_ = false;
  enumerating_ = false;
  if (outer && rescanAgain_) Rescan();
}

IHidDevice* THidController::ClaimDevice(int idx, std::string& error) {
  if (idx < 0 || static_cast<size_t>(idx) >= listed_.size()) {
    error = "no such device";
    return nullptr;
  }
  TEntry& e = listed_[static_cast<size_t>(idx)];
  if (e.claimed) {
    error = "already claimed";
    return nullptr;
  }
  if (!e.device->Open(error)) {
    e.openFailedInScan = scans_;
    return nullptr;
  }
  e.claimed = true;
  e.openFailedInScan = 0;
  return e.device;
}

}  // namespace selvane
