// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/qt_wait_env.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace selvane {

uint32_t TQtWaitEnv::TickCount() { return static_cast<uint32_t>(QDeadlineTimer::current().deadline()); }

void TQtWaitEnv::ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // Let the core rest between passes instead of spinning at full load.
  QThread::msleep(1);
}

}  // namespace selvane
