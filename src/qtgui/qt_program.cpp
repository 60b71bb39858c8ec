// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/qt_program.h"

#include <QApplication>

#include "qtgui/about_box.h"
#include "qtgui/app_icon.h"
#include "qtgui/calibration_dialog.h"
#include "qtgui/main_window.h"
#include "qtgui/qt_dialogs.h"
#include "qtgui/qt_hid_watch.h"
#include "link/hid_controller.h"
#include "link/hidapi_bus.h"
#include "qtgui/qt_wait_env.h"

namespace selvane {

// Holds what must live as long as the program, runs the main window on top of it and tears it down
// in order. The constructor installs the wait pump, UseBus may then replace the bus, and
// RunWindows picks that bus or hidapi and blocks in the event loop. `app` is declared first, so it
// is built before the dialogs and the pump and destroyed after them.
struct TQtProgram::TImpl {
  TImpl(int& argc, char** argv) : app(argc, argv) {}
  QApplication app;
  TQtDialogs dialogs;
  TQtWaitEnv waitEnv;
  IHidBus* bus = nullptr;
  THidChangeSubscribe subscribe;
};

TQtProgram::TQtProgram(int& argc, char** argv) : impl_(std::make_unique<TImpl>(argc, argv)) {
  QApplication::setStyle("Fusion");  // the same look, and button colours honoured, everywhere
  QApplication::setWindowIcon(AppIcon());
  // Lets Wayland shells match the window to the installed desktop entry and icon.
  QGuiApplication::setDesktopFileName(kAppId);
  SetWaitEnv(&impl_->waitEnv);
}

// The pump is a member of impl_, so it is uninstalled before impl_ goes and leaves the pointer
// dangling.
TQtProgram::~TQtProgram() { SetWaitEnv(nullptr); }

IDialogs& TQtProgram::Dialogs() { return impl_->dialogs; }

void TQtProgram::UseBus(IHidBus& bus, THidChangeSubscribe subscribe) {
  impl_->bus = &bus;
  impl_->subscribe = std::move(subscribe);
}

void TQtProgram::RunWindows() {
  QApplication::setApplicationName("Selvane");
  // hidapi is set up here, before the engine's timer thread exists.
  std::unique_ptr<THidapiBus> hidapi = impl_->bus ? nullptr : std::make_unique<THidapiBus>();
  // Locals are destroyed in reverse order: the window goes before the controller attached to its
  // form, and the controller before its bus.
  THidController selvaneCtl(impl_->bus ? *impl_->bus : *hidapi);
  TMainWindow mainWindow(impl_->dialogs);
  TAboutBox aboutBox(&mainWindow);
  mainWindow.SetAboutBox(&aboutBox);
  TCalibrDialogView calibrDialog(mainWindow.Form().CalibrDialog, &mainWindow);
  impl_->dialogs.SetParent(&mainWindow);
  mainWindow.Form().AttachSelvaneCtl(&selvaneCtl);
  TQtHidWatch hidWatch(
      selvaneCtl, [&mainWindow] { mainWindow.SyncFromModel(); }, impl_->subscribe);
  mainWindow.show();
  QApplication::exec();
  // The dialogs outlive mainWindow, so they must let go of it before it is destroyed on return.
  impl_->dialogs.SetParent(nullptr);
}

}  // namespace selvane
