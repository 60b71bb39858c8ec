// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's holds, counted by their scope. While a trace hold stands (a
// buffer or range change, a drag, an entry box), the tick neither processes
// the meter nor steps the sweep; while a tick hold stands (the calibration's
// record transfers, which must not meet the tick's on the instruments), no
// tick runs at all. Holds nest and no holder can end another's: they are
// raised and lowered only by TEngine::THold, one raise and one lower per
// scope, on the window thread or (tick holds) the record transfers' thread.
// The tick only reads them.
#pragma once

#include <atomic>
#include <cstdint>

namespace selvane {

enum class THoldScope { Trace, WholeTick };

class TEngineHold {
 public:
  // A trace hold or a tick hold stands: the tick touches no trace.
  bool Held() const { return trace_.load() > 0 || tick_.load() > 0; }
  explicit operator bool() const { return Held(); }
  // A tick hold stands: no tick runs.
  bool TickHeld() const { return tick_.load() > 0; }

 private:
  friend class TEngine;
  std::atomic<int32_t>& Count(THoldScope s) { return s == THoldScope::Trace ? trace_ : tick_; }
  void Raise(THoldScope s) { Count(s).fetch_add(1); }
  void Lower(THoldScope s) { Count(s).fetch_sub(1); }
  std::atomic<int32_t> trace_{0};
  std::atomic<int32_t> tick_{0};
};

}  // namespace selvane
