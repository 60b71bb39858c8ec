// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/virtual_bus.h"

#include <algorithm>
#include <utility>

namespace selvane::sim {

struct TVirtualBus::TSlot {
  THidDeviceInfo info;
  std::shared_ptr<IVirtualDevice> device;
  // Held across each transfer and by the unplug, so once Unplug returns no
  // transfer is under way on the device and none starts.
  std::mutex transfer;
  bool plugged = true;  // under transfer
};

namespace {

// An open virtual device: a transfer reaches the device only while it is
// plugged in.
class TVirtualTransport : public IHidTransport {
 public:
  explicit TVirtualTransport(std::shared_ptr<TVirtualBus::TSlot> slot) : slot_(std::move(slot)) {}
  bool SendFeature(const uint8_t* buf, size_t len) override {
    std::lock_guard lock(slot_->transfer);
    return slot_->plugged && slot_->device->SendFeature(buf, len);
  }
  size_t ReadFeature(uint8_t* buf, size_t len) override {
    std::lock_guard lock(slot_->transfer);
    return slot_->plugged ? slot_->device->ReadFeature(buf, len) : 0;
  }
  size_t ReadInputReport(uint8_t* buf, size_t len) override {
    std::lock_guard lock(slot_->transfer);
    return slot_->plugged ? slot_->device->ReadInputReport(buf, len) : 0;
  }
  std::optional<double> ReportLag() override {
    std::lock_guard lock(slot_->transfer);
    return slot_->plugged ? slot_->device->ReportLag() : std::nullopt;
  }

 private:
  std::shared_ptr<TVirtualBus::TSlot> slot_;
};

}  // namespace

TVirtualBus::TVirtualBus() = default;
TVirtualBus::~TVirtualBus() = default;

std::string TVirtualBus::Plug(THidDeviceInfo info, std::shared_ptr<IVirtualDevice> device) {
  std::string key;
  {
    std::lock_guard lock(mutex_);
    key = "virtual:" + std::to_string(nextKey_++);
    info.key = key;
    auto slot = std::make_shared<TSlot>();
    slot->info = std::move(info);
    slot->device = std::move(device);
    slots_[key] = std::move(slot);
  }
  NotifyChange();
  return key;
}

void TVirtualBus::Unplug(const std::string& key) {
  std::shared_ptr<TSlot> slot;
  {
    std::lock_guard lock(mutex_);
    auto it = slots_.find(key);
    if (it == slots_.end()) return;
    slot = std::move(it->second);
    slots_.erase(it);
    openErrors_.erase(key);
  }
  {
    // Waits for a transfer under way; never under mutex_, since a transfer
    // may take its time in the device.
    std::lock_guard lock(slot->transfer);
    slot->plugged = false;
  }
  NotifyChange();
}

void TVirtualBus::SetOpenError(const std::string& key, std::string reason) {
  std::lock_guard lock(mutex_);
  if (reason.empty())
    openErrors_.erase(key);
  else
    openErrors_[key] = std::move(reason);
}

void TVirtualBus::SetChangeCallback(std::function<void()> cb) {
  std::lock_guard lock(mutex_);
  changeCallback_ = std::move(cb);
}

std::vector<THidDeviceInfo> TVirtualBus::List() {
  std::lock_guard lock(mutex_);
  std::vector<THidDeviceInfo> list;
  list.reserve(slots_.size());
  // Keys sort as text; order by plug sequence so the list reads in plug order.
  for (const auto& [key, slot] : slots_) list.push_back(slot->info);
  std::sort(list.begin(), list.end(), [](const THidDeviceInfo& a, const THidDeviceInfo& b) {
    return a.key.size() != b.key.size() ? a.key.size() < b.key.size() : a.key < b.key;
  });
  return list;
}

std::unique_ptr<IHidTransport> TVirtualBus::Open(const THidDeviceInfo& info, std::string& error) {
  std::lock_guard lock(mutex_);
  auto it = slots_.find(info.key);
  if (it == slots_.end()) {
    error = "no such device";
    return nullptr;
  }
  if (auto e = openErrors_.find(info.key); e != openErrors_.end()) {
    error = e->second;
    return nullptr;
  }
  return std::make_unique<TVirtualTransport>(it->second);
}

void TVirtualBus::NotifyChange() {
  std::function<void()> cb;
  {
    std::lock_guard lock(mutex_);
    cb = changeCallback_;
  }
  if (cb) cb();
}

}  // namespace selvane::sim
