// SPDX-License-Identifier: GPL-3.0-or-later
// Process entry: command line, settings, guards, windows, message loop.
#include <iostream>

#include "config/config_file.h"
#include "entry/command_line.h"
#include "entry/program_start.h"
#include "qtgui/qt_program.h"

int main(int argc, char** argv) {
  // Before QApplication, which needs a display, and before the guards.
  if (auto exitCode = selvane::HandleCommandLine(argc, argv, std::cout, std::cerr)) return *exitCode;
  selvane::TQtProgram qt(argc, argv);
  selvane::TStartHooks hooks{qt.Dialogs(), selvane::DefaultConfigPath(), [&] { qt.RunWindows(); }};
  return selvane::RunProgram(hooks);
}
