// SPDX-License-Identifier: GPL-3.0-or-later
// The report lengths of a HID device found at `path`, known before it is
// opened. On Linux from the hidraw node's report descriptor in sysfs (world
// readable, so also for a device the user may not open); a Windows build
// would implement this with HidP_GetCaps. All zero when unreadable. Any
// thread.
#pragma once

#include <string>

#include "link/report_descriptor.h"

namespace selvane {

TReportLengths DeviceReportLengths(const std::string& path);

// Linux: the sysfs file that holds the descriptor of the node at `path`
// ("/dev/hidraw3" -> "/sys/class/hidraw/hidraw3/device/report_descriptor");
// empty for a path that names no hidraw node.
std::string ReportDescriptorFile(const std::string& path);

}  // namespace selvane
