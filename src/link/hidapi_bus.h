// The real instruments: a HID bus over hidapi (the hidraw backend on Linux).
// hidapi is initialised once per process before first use, and its listing
// and opening are serialised process-wide. Listing opens nothing: product
// strings come from the enumeration, report lengths from the report
// descriptor (DeviceReportLengths). List and Open run on the window thread;
// the transports it opens are used under their device object's lock.
#pragma once

#include "link/hid.h"

namespace selvane {

class THidapiBus final : public IHidBus {
 public:
  THidapiBus();
  std::vector<THidDeviceInfo> List() override;
  std::unique_ptr<IHidTransport> Open(const THidDeviceInfo& info, std::string& error) override;
};

// UTF-8 of a product string as hidapi gives it: at most 254 UTF-16 units, up
// to the first NUL; a character that is not one becomes U+FFFD.
std::string ProductStringToUtf8(const wchar_t* s);

}  // namespace selvane
