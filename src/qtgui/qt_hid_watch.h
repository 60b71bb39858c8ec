// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the HID controller's rescans on the window thread: once as soon as the
// message loop runs (the devices present at start), then whenever the bus may
// have changed. For hidapi the notice comes from udev's monitor on a socket
// notifier, so nothing runs while no device comes or goes; a bus of its own
// (the bench's virtual instruments) reports through `subscribe`. Created and
// destroyed on the window thread; the bus's notices may come from any thread.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

#include "link/hid_controller.h"

class QSocketNotifier;
class QTimer;

namespace selvane {

class TUdevMonitor;

class TQtHidWatch final : public QObject {
 public:
  // `afterRescan` runs after each rescan (the window takes the model's state).
  // An empty `subscribe` watches udev.
  TQtHidWatch(THidController& controller, std::function<void()> afterRescan, THidChangeSubscribe subscribe = {});
  ~TQtHidWatch() override;

  // Asks for one rescan on the window thread; requests made before it runs
  // are served by that one. Any thread.
  void RequestRescan();

 private:
  struct TRelay;
  void RunRescan();

  THidController& controller_;
  std::function<void()> afterRescan_;
  THidChangeSubscribe subscribe_;
  std::shared_ptr<TRelay> relay_;
  std::unique_ptr<TUdevMonitor> udev_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer* poll_ = nullptr;  // only where udev's monitor cannot be set up
  std::atomic<bool> queued_{false};
};

}  // namespace selvane
