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
  inEvent_ = false;
}

void THidController::EnumerateDevices() {
  if (enumerating_ || !events_) return;
  enumerating_ = true;
  const bool outer = !inEvent_;
  inEvent_ = true;
  // By index: a handler may claim, never add or remove entries.
  for (size_t i = 0; i < listed_.size(); ++i)
    if (!events_->OnEnumerate(*listed_[i].device, static_cast<int>(i))) break;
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
  if (!e.device->Open(error)) return nullptr;
  e.claimed = true;
  return e.device;
}

}  // namespace selvane
