// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/qt_hid_watch.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>
#include <mutex>

#include "link/udev_monitor.h"

namespace selvane {

namespace {

// Without udev's monitor the list is read this often, so a device that
// comes or goes is still noticed within half a second.
constexpr int kPollMs = 400;

}  // namespace

// What the bus's notice function holds: it may outlive the watch and be
// called on another thread while the watch goes away.
struct TQtHidWatch::TRelay {
  std::mutex mutex;
  TQtHidWatch* watch = nullptr;
};

TQtHidWatch::TQtHidWatch(THidController& controller, std::function<void()> afterRescan, THidChangeSubscribe subscribe)
    : controller_(controller),
      afterRescan_(std::move(afterRescan)),
      subscribe_(std::move(subscribe)),
      relay_(std::make_shared<TRelay>()) {
  relay_->watch = this;
  if (subscribe_) {
    subscribe_([relay = relay_] {
      std::lock_guard lock(relay->mutex);
      if (relay->watch) relay->watch->RequestRescan();
    });
  } else {
    udev_ = std::make_unique<TUdevMonitor>();
    if (udev_->Fd() >= 0) {
      notifier_ = new QSocketNotifier(udev_->Fd(), QSocketNotifier::Read, this);
      connect(notifier_, &QSocketNotifier::activated, this, [this] {
        if (udev_->Drain()) RequestRescan();
      });
    } else {
      poll_ = new QTimer(this);
      connect(poll_, &QTimer::timeout, this, [this] { RunRescan(); });
      poll_->start(kPollMs);
    }
  }
  RequestRescan();  // runs once the message loop has begun
}

TQtHidWatch::~TQtHidWatch() {
  if (subscribe_) subscribe_({});
  std::lock_guard lock(relay_->mutex);
  relay_->watch = nullptr;  // a notice still on its way finds no watch
}

void TQtHidWatch::RequestRescan() {
  if (queued_.exchange(true)) return;
  // Destroying this object drops the posted call with it.
  QMetaObject::invokeMethod(
      this,
      [this] {
        queued_ = false;
        RunRescan();
      },
      Qt::QueuedConnection);
}

void TQtHidWatch::RunRescan() {
  controller_.Rescan();
  if (afterRescan_) afterRescan_();
}

}  // namespace selvane
