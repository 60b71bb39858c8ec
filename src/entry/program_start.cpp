#include "entry/program_start.h"

#include <memory>

#include "window_ports/dialogs.h"
#include "entry/instance_guard.h"
#include "config/config_file.h"

namespace selvane {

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
    held[i] = TNamedGuard::Create(kGuards[i].name, result);
    if (result != TGuardResult::Created) {
      ShowError(hooks.dialogs, kGuards[i].refusal);
      return 0;  // guards already taken go with the process
    }
  }

  hooks.runWindows();

  // The guards are released as the process ends.
  return 0;
}

}  // namespace selvane
