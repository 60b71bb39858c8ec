// SPDX-License-Identifier: GPL-3.0-or-later
// The process entry's sequence: settings, the three guards, the windows and the
// message loop. Qt-free: the window side comes in through `runWindows`.
#pragma once

#include <functional>
#include <string>

#include "entry/instance_guard.h"

namespace selvane {

class IDialogs;

inline constexpr const char* kOnlyOneInstanceText = "Only one instance of Selvane can be running at a time.";
inline constexpr const char* kCloseSelmetText = "Please close Selmet and restart Selvane.";
inline constexpr const char* kCloseSelgenText = "Please close Selgen and restart Selvane.";

// A guard that could not be taken for another reason than a copy holding it.
std::string GuardFailedText(const std::string& name, const std::string& reason);

struct TStartHooks {
  IDialogs& dialogs;
  std::string configPath;
  // Sets the application title, creates the windows and runs the message
  // loop; returns when the main window has closed.
  std::function<void()> runWindows;
  // Where the guards' names live; only tests choose another.
  std::string guardNamespace = kGuardNamespace;
};

// Returns the process exit code: 0, also when the start is refused.
int RunProgram(TStartHooks& hooks);

}  // namespace selvane
