// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's posts as queued Qt events to the main window: each refresh is
// its own event (never merged), and calls run in posting order.
// PostRefresh and PostCall are called from the timer thread.
#pragma once

#include <QObject>

#include "window_ports/window_post.h"

namespace selvane {

class TQtWindowPost final : public IWindowPost {
 public:
  // `target` lives on the window thread; `refresh` runs there for every refresh.
  TQtWindowPost(QObject* target, std::function<void()> refresh) : target_(target), refresh_(std::move(refresh)) {}
  void PostRefresh() override;
  void PostCall(std::function<void()> fn) override;

 private:
  QObject* target_;
  std::function<void()> refresh_;
};

}  // namespace selvane
