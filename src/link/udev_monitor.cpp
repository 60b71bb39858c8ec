// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/udev_monitor.h"

#include <libudev.h>
#include <sys/stat.h>
#include <unistd.h>

namespace selvane {

bool UdevDaemonRuns() { return ::access("/run/udev/control", F_OK) == 0; }

bool UdevHasInitialised(const std::string& devnode) {
  if (!UdevDaemonRuns()) return true;
  struct stat st {};
  if (::stat(devnode.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  udev* u = udev_new();
  if (!u) return true;  // cannot tell: let the open decide
  udev_device* d = udev_device_new_from_devnum(u, 'c', st.st_rdev);
  const bool done = d && udev_device_get_is_initialized(d) > 0;
  if (d) udev_device_unref(d);
  udev_unref(u);
  return done;
}

TUdevMonitor::TUdevMonitor() {
  udev_ = udev_new();
  if (!udev_) return;
  // udev's own events follow its rules; the kernel's would arrive before the
  // access rule has given the user the node.
  const char* source = UdevDaemonRuns() ? "udev" : "kernel";
  monitor_ = udev_monitor_new_from_netlink(udev_, source);
  if (monitor_ && (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
                   udev_monitor_enable_receiving(monitor_) < 0)) {
    udev_monitor_unref(monitor_);
    monitor_ = nullptr;
  }
}

TUdevMonitor::~TUdevMonitor() {
  if (monitor_) udev_monitor_unref(monitor_);
  if (udev_) udev_unref(udev_);
}

int TUdevMonitor::Fd() const { return monitor_ ? udev_monitor_get_fd(monitor_) : -1; }

bool TUdevMonitor::Drain() {
  if (!monitor_) return false;
  bool any = false;
  // The monitor's socket does not block; this ends when the queue is empty.
  while (udev_device* d = udev_monitor_receive_device(monitor_)) {
    any = true;  // the filter passes hidraw events only
    udev_device_unref(d);
  }
  return any;
}

}  // namespace selvane
