// SPDX-License-Identifier: GPL-3.0-or-later
#include "entry/program_start.h"

#include <memory>

#include "window_ports/dialogs.h"
#include "entry/instance_guard.h"
#include "config/config_file.h"

namespace selvane {

std::string GuardFailedText(const std::string& name, const std::string& reason) {
  return "Selvane cannot start: it could not take its guard \"" + name + "\" (" + reason + ").";
}

int RunProgram(TStartHooks& hooks) {
  // Settings first: their boxes appear even when the start is then refused.
  ReadConfig(hooks.configPath, hooks.dialogs);

  struct Row {
    const char* name;
    const char* refusal;
  };
  static constexpr Row kGuards[] = {
      {"Selvane", kOnlyOneInstanceText},
      {"Selmet", kCloseSelmetText},
      {"Selgen", kCloseSelgenText},
  };
  std::unique_ptr<TNamedGuard> held[3];
  for (int i = 0; i < 3; ++i) {
    TGuardResult result;
    std::string error;
    held[i] = TNamedGuard::Create(kGuards[i].name, result, error, hooks.guardNamespace);
    if (result != TGuardResult::Created) {
      // Only a name that is really held says a program holds it.
      ShowError(hooks.dialogs, result == TGuardResult::AlreadyExists ? std::string(kGuards[i].refusal)
                                                                     : GuardFailedText(kGuards[i].name, error));
      return 0;  // guards already taken go with the process
    }
  }

  hooks.runWindows();

  // The guards are released as the process ends.
  return 0;
}

}  // namespace selvane
