// SPDX-License-Identifier: GPL-3.0-or-later
// The slot of one claimed instrument: its device, null while absent. Presence
// and device are one atomic, so no thread sees an instrument present without
// its device or a device that is gone. Claimed and released on the window
// thread; the tick reads it.
#pragma once

#include <atomic>

namespace selvane {

template <class Port>
class TInstrumentSlot {
 public:
  Port* Device() const { return dev_.load(); }
  bool Present() const { return Device() != nullptr; }
  void Claim(Port* dev) { dev_.store(dev); }
  // Empties the slot; returns the device it held (null when none).
  Port* Release() { return dev_.exchange(nullptr); }

 private:
  std::atomic<Port*> dev_{nullptr};
};

}  // namespace selvane
