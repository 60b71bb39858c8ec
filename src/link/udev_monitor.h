// SPDX-License-Identifier: GPL-3.0-or-later
// Notice of hidraw nodes coming and going, from udev's netlink monitor:
// a descriptor that becomes readable when something happened, so the window
// thread's event loop can watch it at no cost while nothing happens. Events
// come from udev after its rules ran (permissions are set by then); without a
// running udev daemon, straight from the kernel. Window thread.
#pragma once

#include <string>

struct udev;
struct udev_monitor;

namespace selvane {

// Whether a udev daemon runs here (containers often have none). Any thread.
bool UdevDaemonRuns();

// Whether udev has finished with the device of `devnode` (its rules have run,
// so the node has the access they give). Where no udev daemon runs nothing
// will happen to the node, and it counts as finished; a node that has gone
// has not. Window thread.
bool UdevHasInitialised(const std::string& devnode);

class TUdevMonitor {
 public:
  TUdevMonitor();
  ~TUdevMonitor();
  TUdevMonitor(const TUdevMonitor&) = delete;
  TUdevMonitor& operator=(const TUdevMonitor&) = delete;

  // -1 when no monitor could be set up.
  int Fd() const;
  // Takes every waiting event; true when one of them concerned hidraw.
  bool Drain();

 private:
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
};

}  // namespace selvane
