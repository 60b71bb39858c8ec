// SPDX-License-Identifier: GPL-3.0-or-later
// The engine hold: while any holder has it raised, the tick neither processes
// the meter nor steps the sweep. It counts its holders rather than being one
// flag, so holds nest and no holder can end another's: each raise is undone
// by its own lower. Raised and lowered on the window thread; the tick only
// reads it.
#pragma once

#include <atomic>
#include <cstdint>

namespace selvane {

class TEngineHold {
 public:
  void Raise() { count_.fetch_add(1); }
  // A lower without a raise leaves the hold at zero rather than owing one.
  void Lower() {
    int32_t c = count_.load();
    while (c > 0 && !count_.compare_exchange_weak(c, c - 1)) {
    }
  }
  bool Held() const { return count_.load() > 0; }
  explicit operator bool() const { return Held(); }

 private:
  std::atomic<int32_t> count_{0};
};

}  // namespace selvane
