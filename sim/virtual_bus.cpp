// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/virtual_bus.h"

#include <algorithm>
#include <atomic>
#include <vector>
#include <utility>

namespace selvane::sim {

struct TVirtualBus::TSlot {
  THidDeviceInfo info;
  std::shared_ptr<IVirtualDevice> device;
  // Serialises the transfers; the unplug never takes it, since a transfer
  // may take its time in the device (a silent meter).
  std::mutex transfer;
  std::atomic<bool> plugged{true};
};

namespace {

// An open virtual device: a transfer reaches the device only while it is
// plugged in, and one that the unplug overtook fails when it comes back,
// leaving the caller's buffer as it was.
class TVirtualTransport : public IHidTransport {
 public:
  explicit TVirtualTransport(std::shared_ptr<TVirtualBus::TSlot> slot) : slot_(std::move(slot)) {}
  bool SendFeature(const uint8_t* buf, size_t len) override {
    std::lock_guard lock(slot_->transfer);
    return slot_->plugged && slot_->device->SendFeature(buf, len) && slot_->plugged;
  }
  size_t ReadFeature(uint8_t* buf, size_t len) override {
    return Read(buf, len, [this](uint8_t* b, size_t n) { return slot_->device->ReadFeature(b, n); });
  }
  size_t ReadInputReport(uint8_t* buf, size_t len) override {
    return Read(buf, len, [this](uint8_t* b, size_t n) { return slot_->device->ReadInputReport(b, n); });
  }
  std::optional<double> ReportLag() override {
    std::lock_guard lock(slot_->transfer);
    return slot_->plugged ? slot_->device->ReportLag() : std::nullopt;
  }

 private:
  template <class DeviceRead>
  size_t Read(uint8_t* buf, size_t len, DeviceRead&& read) {
    std::lock_guard lock(slot_->transfer);
    if (!slot_->plugged) return 0;
    std::vector<uint8_t> answer(buf, buf + len);
    const size_t n = read(answer.data(), len);
    if (!slot_->plugged) return 0;
    std::copy(answer.begin(), answer.end(), buf);
    return n;
  }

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
  slot->plugged = false;  // a transfer under way fails when it comes back
  NotifyChange();
}

void TVirtualBus::SetOpenError(const std::string& key, std::string reason) {
  std::lock_guard lock(mutex_);
  if (reason.empty()) openErrors_.erase(key);
  else openErrors_[key] = std::move(reason);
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
