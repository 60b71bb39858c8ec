// Process entry: settings, guards, windows, message loop.
#include "config/config_file.h"
#include "entry/program_start.h"
#include "qtgui/qt_program.h"

int main(int argc, char** argv) {
  selvane::TQtProgram qt(argc, argv);
  selvane::TStartHooks hooks{qt.Dialogs(), selvane::DefaultConfigPath(), [&] { qt.RunWindows(); }};
  return selvane::RunProgram(hooks);
}
