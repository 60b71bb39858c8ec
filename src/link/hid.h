// SPDX-License-Identifier: GPL-3.0-or-later
// The HID layer: device objects, the controller that lists, claims and
// watches them, and the bus beneath it (hidapi for real instruments, the
// virtual instruments of sim/ for tests and the bench). Qt-free.
//
// Threads: the controller's events and EnumerateDevices/ClaimDevice run on
// the window thread. The three transfers of a device object may be called
// from the timer thread and the window thread alike; each device serialises
// its own transfers, and a removal closes it without waiting for one under
// way (the transfer frees the handle as it ends).
//
// Bounds: hidapi gives no timeout for the three transfers used here (GET and
// SET_REPORT on the control pipe; only its interrupt-pipe read has one), so
// each is bounded by the kernel's USB control timeout (5 s in usbhid).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/instrument_ports.h"

namespace selvane {

inline constexpr uint16_t kInstrumentVendorId = 0x16C0;
inline constexpr uint16_t kInstrumentProductId = 0x05DF;

// One HID device as the controller hands it out. Owned by the controller and
// valid for as long as it lives, also after the device has gone; a transfer on
// a gone device fails and leaves the buffer as it was. The engine's ports are
// the same object seen as a generator or as a meter.
class IHidDevice : public IGeneratorPort, public IMeterPort {
 public:
  virtual ~IHidDevice() = default;
  // The USB product string in UTF-8 (at most 254 UTF-16 units, up to the
  // first NUL); empty if unreadable.
  virtual std::string ProductString() = 0;
  virtual uint16_t VendorID() = 0;
  virtual uint16_t ProductID() = 0;
  // Report lengths, the three transfers: those of IMeterPort. A transfer on a
  // gone device fails and leaves the buffer as it was.
};

// What the controller's owner hears. Called on the window thread, never
// nested: a change signalled while a handler runs is reported with the next.
class IHidEvents {
 public:
  virtual ~IHidEvents() = default;
  virtual void OnArrival(IHidDevice& dev) = 0;
  // Raised by EnumerateDevices for each listed device in list order; false stops.
  virtual bool OnEnumerate(IHidDevice& dev, int idx) = 0;
  // The device has gone; it is already closed.
  virtual void OnRemoval(IHidDevice& dev) = 0;
};

// ---- The bus beneath the controller --------------------------------------

// One device as the bus lists it, before it is opened.
struct THidDeviceInfo {
  std::string key;  // stable for as long as the device stays plugged in (a path)
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string product;  // UTF-8, empty if unreadable
  size_t inputReportLength = 0;
  size_t featureReportLength = 0;
};

// An open device on the bus. Not thread-safe: the controller's device object
// serialises calls and destroys it only when no call is under way.
class IHidTransport {
 public:
  virtual ~IHidTransport() = default;
  // As IMeterPort's: the reads return the bytes that arrived, 0 on failure.
  virtual bool SendFeature(const uint8_t* buf, size_t len) = 0;
  virtual size_t ReadFeature(uint8_t* buf, size_t len) = 0;
  virtual size_t ReadInputReport(uint8_t* buf, size_t len) = 0;
  // As IMeterPort's: the report's lag where the device says it.
  virtual std::optional<double> ReportLag() { return std::nullopt; }
};

class IHidBus {
 public:
  virtual ~IHidBus() = default;
  // The devices present now. Window thread.
  virtual std::vector<THidDeviceInfo> List() = 0;
  // Opens a listed device; nullptr with a reason in `error` (e.g. "permission
  // denied") when it cannot be opened.
  virtual std::unique_ptr<IHidTransport> Open(const THidDeviceInfo& info, std::string& error) = 0;
};

// How a bus other than hidapi tells its watcher that its device set may have
// changed: called with a function that the bus calls, from any thread, after
// each change, and with an empty function when the watching ends.
using THidChangeSubscribe = std::function<void(std::function<void()> onChange)>;

}  // namespace selvane
