// The Qt side of the process: the application object, the Qt boxes and the
// message pump for WaitMs, and the windows with their message loop. The entry
// reaches Qt only through this. Window thread (the process's main thread).
#pragma once

#include <memory>

namespace selvane {

class IDialogs;

class TQtProgram {
 public:
  // Creates the application (argc/argv go to Qt only; the program itself
  // reads no arguments) and installs the Qt message pump for WaitMs.
  TQtProgram(int& argc, char** argv);
  ~TQtProgram();
  TQtProgram(const TQtProgram&) = delete;
  TQtProgram& operator=(const TQtProgram&) = delete;

  IDialogs& Dialogs();
  // Sets the title, creates the main window, the About box and the
  // calibration dialog, and runs the loop until the main window closes.
  void RunWindows();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

}  // namespace selvane
