// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "link/device_report_lengths.h"

namespace selvane {

namespace {

// The kernel keeps descriptors up to this size.
constexpr size_t kMaxDescriptorSize = 4096;

}  // namespace

std::string ReportDescriptorFile(const std::string& path) {
  const std::string prefix = "/dev/hidraw";
  // The bare prefix without a number is refused too.
  if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size()) return {};
  for (size_t i = prefix.size(); i < path.size(); ++i)
    if (path[i] < '0' || path[i] > '9') return {};
  // Dropping the five characters of "/dev/" leaves the node's name, such as "hidraw3".
  return "/sys/class/hidraw/" + path.substr(5) + "/device/report_descriptor";
}

TReportLengths DeviceReportLengths(const std::string& path) {
  const std::string file = ReportDescriptorFile(path);
  if (file.empty()) return {};
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  uint8_t desc[kMaxDescriptorSize];
  size_t len = 0;
  // One read may return fewer bytes than asked for, so reading goes on until the end of the file,
  // an error or a full buffer.
  while (len < sizeof desc) {
    const ssize_t n = ::read(fd, desc + len, sizeof desc - len);
    if (n <= 0) break;
    len += static_cast<size_t>(n);
  }
  ::close(fd);
  // Only the len bytes that arrived are passed on, as the rest of desc is uninitialised.
  return ParseReportLengths(desc, len);
}

}  // namespace selvane
