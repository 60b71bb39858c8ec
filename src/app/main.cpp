// Process entry: Qt application, settings, guards, windows, message loop.
#include <QApplication>

#include "app/about_box.h"
#include "app/app_icon.h"
#include "app/main_window.h"
#include "app/program_start.h"
#include "app/qt_dialogs.h"
#include "app/qt_wait_env.h"
#include "calibration/calibration_dialog.h"
#include "calibration/config_file.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setStyle("Fusion");  // the same look, and button colours honoured, everywhere
  QApplication::setWindowIcon(selvane::AppIcon());
  selvane::TQtDialogs dialogs;
  selvane::TQtWaitEnv waitEnv;
  // Registers the address of a local, so it is cleared again below before waitEnv goes out of
  // scope.
  selvane::SetWaitEnv(&waitEnv);

  selvane::TStartHooks hooks{dialogs, selvane::DefaultConfigPath(), [&] {
    QApplication::setApplicationName("Selvane");
    selvane::TMainWindow mainWindow(dialogs);
    // Declared after its parent window and so destroyed before it, which removes it from the
    // parent's children and avoids a double delete.
    selvane::TAboutBox aboutBox(&mainWindow);
    mainWindow.SetAboutBox(&aboutBox);
    selvane::TCalibrDialog calibrDialog(&mainWindow);
    dialogs.SetParent(&mainWindow);
    mainWindow.show();
    QApplication::exec();
    // dialogs outlives the window, which is destroyed when this lambda returns; the pointer must
    // not remain for later boxes.
    dialogs.SetParent(nullptr);
  }};
  int code = selvane::RunProgram(hooks);
  selvane::SetWaitEnv(nullptr);
  return code;
}
