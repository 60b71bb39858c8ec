// SPDX-License-Identifier: GPL-3.0-or-later
// How the timer thread reaches the window thread: posted, never sent, never
// merged. The program posts Qt events; tests queue and drain them.
#pragma once

#include <functional>

namespace selvane {

class IWindowPost {
 public:
  virtual ~IWindowPost() = default;
  // The refresh message: readout and graph redraw on the window thread.
  virtual void PostRefresh() = 0;
  // Any other work for the window thread, run in posting order.
  virtual void PostCall(std::function<void()> fn) = 0;
};

}  // namespace selvane
