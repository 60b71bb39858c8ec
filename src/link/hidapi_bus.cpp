// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/hidapi_bus.h"

#include <hidapi.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "link/device_report_lengths.h"

namespace selvane {

namespace {

// hidapi keeps process-wide state (its init, the last global error), and
// its enumeration and open are not safe from two threads at once.
std::mutex& HidapiMutex() {
  static std::mutex m;
  return m;
}

void InitHidapiOnce() {
  static std::once_flag once;
  std::call_once(once, [] { hid_init(); });
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A path names a node; its inode tells a node made anew for another device
// under the same name (a quick unplug and re-plug) from the old one.
std::string KeyOf(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0) return path;
  return std::string(path) + "#" + std::to_string(st.st_ino);
}

std::string OpenFailure(int err) {
  if (err == EACCES || err == EPERM) return "permission denied";
  if (err == ENOENT || err == ENODEV || err == ENXIO) return "the device has gone";
  if (err == EBUSY) return "the device is in use";
  if (err != 0) {
    std::string s = std::strerror(err);
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
    return s;
  }
  return "unknown error";
}

// hidapi's reads return the bytes that arrived (report ID included) or -1.
size_t Arrived(int res, size_t len) { return res > 0 ? std::min(static_cast<size_t>(res), len) : 0; }

class THidapiTransport final : public IHidTransport {
 public:
  explicit THidapiTransport(hid_device* dev) : dev_(dev) {}
  ~THidapiTransport() override { hid_close(dev_); }
  bool SendFeature(const uint8_t* buf, size_t len) override { return hid_send_feature_report(dev_, buf, len) >= 0; }
  size_t ReadFeature(uint8_t* buf, size_t len) override { return Arrived(hid_get_feature_report(dev_, buf, len), len); }
  // A report requested from the device (GET_REPORT), not the next one from
  // the interrupt pipe.
  size_t ReadInputReport(uint8_t* buf, size_t len) override {
    return Arrived(hid_get_input_report(dev_, buf, len), len);
  }

 private:
  hid_device* dev_;
};

}  // namespace

std::string ProductStringToUtf8(const wchar_t* s) {
  std::string out;
  if (!s) return out;
  int units = 0;
  for (; *s; ++s) {
    char32_t c = static_cast<char32_t>(*s);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    units += c >= 0x10000 ? 2 : 1;
    if (units > 254) break;
    AppendUtf8(out, c);
  }
  return out;
}

THidapiBus::THidapiBus(TNodeReady ready) : ready_(std::move(ready)) { InitHidapiOnce(); }

std::vector<THidDeviceInfo> ReadyDevices(const hid_device_info* all, const TNodeReady& ready,
                                         const std::unordered_set<std::string>& offered) {
  std::vector<THidDeviceInfo> list;
  for (const hid_device_info* d = all; d; d = d->next) {
    if (!d->path) continue;
    THidDeviceInfo info;
    info.key = KeyOf(d->path);
    // A node left out now is listed at a later change: udev's own event for
    // it follows once it has finished. One offered before stays: udev working
    // on it again (a replay of its events) must not look like an unplug.
    if (!offered.count(info.key) && ready && !ready(d->path)) continue;
    info.vendorId = d->vendor_id;
    info.productId = d->product_id;
    info.product = ProductStringToUtf8(d->product_string);
    const TReportLengths lengths = DeviceReportLengths(d->path);
    info.inputReportLength = lengths.input;
    info.featureReportLength = lengths.feature;
    list.push_back(std::move(info));
  }
  return list;
}

std::vector<THidDeviceInfo> THidapiBus::List() {
  std::lock_guard lock(HidapiMutex());
  hid_device_info* all = hid_enumerate(0, 0);
  std::vector<THidDeviceInfo> list = ReadyDevices(all, ready_, offered_);
  hid_free_enumeration(all);
  offered_.clear();
  for (const THidDeviceInfo& info : list) offered_.insert(info.key);
  return list;
}

std::unique_ptr<IHidTransport> THidapiBus::Open(const THidDeviceInfo& info, std::string& error) {
  const std::string path = info.key.substr(0, info.key.rfind('#'));
  std::lock_guard lock(HidapiMutex());
  if (KeyOf(path.c_str()) != info.key) {  // the node now belongs to another device, or none
    error = OpenFailure(ENODEV);
    return nullptr;
  }
  errno = 0;
  hid_device* dev = hid_open_path(path.c_str());
  const int err = errno;
  if (!dev) {
    error = OpenFailure(err);
    return nullptr;
  }
  return std::make_unique<THidapiTransport>(dev);
}

}  // namespace selvane
