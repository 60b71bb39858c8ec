#include "qtgui/qt_program.h"

#include <QApplication>

#include "qtgui/about_box.h"
#include "qtgui/app_icon.h"
#include "qtgui/calibration_dialog.h"
#include "qtgui/main_window.h"
#include "qtgui/qt_dialogs.h"
#include "qtgui/qt_wait_env.h"

namespace selvane {

struct TQtProgram::TImpl {
  TImpl(int& argc, char** argv) : app(argc, argv) {}
  QApplication app;
  TQtDialogs dialogs;
  TQtWaitEnv waitEnv;
};

TQtProgram::TQtProgram(int& argc, char** argv) : impl_(std::make_unique<TImpl>(argc, argv)) {
  QApplication::setStyle("Fusion");  // the same look, and button colours honoured, everywhere
  QApplication::setWindowIcon(AppIcon());
  SetWaitEnv(&impl_->waitEnv);
}

TQtProgram::~TQtProgram() { SetWaitEnv(nullptr); }

IDialogs& TQtProgram::Dialogs() { return impl_->dialogs; }

void TQtProgram::RunWindows() {
  QApplication::setApplicationName("Selvane");
  TMainWindow mainWindow(impl_->dialogs);
  TAboutBox aboutBox(&mainWindow);
  mainWindow.SetAboutBox(&aboutBox);
  TCalibrDialog calibrDialog(&mainWindow);
  impl_->dialogs.SetParent(&mainWindow);
  mainWindow.show();
  QApplication::exec();
  impl_->dialogs.SetParent(nullptr);
}

}  // namespace selvane
