// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/qt_window_post.h"

#include <QMetaObject>

namespace selvane {

// Hands work from the calling thread to target_'s thread through queued Qt events, so neither call
// waits for it.
void TQtWindowPost::PostRefresh() {
  QMetaObject::invokeMethod(
      target_, [this] { refresh_(); }, Qt::QueuedConnection);
}

void TQtWindowPost::PostCall(std::function<void()> fn) {
  QMetaObject::invokeMethod(target_, std::move(fn), Qt::QueuedConnection);
}

}  // namespace selvane
