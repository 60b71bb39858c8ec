// Runs the program's start sequence in a process of its own, for the start
// tests. Boxes are printed as "BOX <caption>|<text>" lines instead of shown.
//   start_probe start <config path>  the start sequence; its "window" prints
//                                     RUNNING and stays until stdin closes
//   start_probe hold <name>           takes one named guard, prints HELD, waits
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "entry/instance_guard.h"
#include "entry/program_start.h"
#include "support/silent_dialogs.h"

namespace {

class PrintingDialogs : public selvane::test::TSilentDialogs {
 public:
  void Message(selvane::TMsgKind kind, const std::string& text) override {
    std::printf("BOX %s|%s\n", selvane::MsgCaption(kind), text.c_str());
    std::fflush(stdout);
  }
  bool Ask(const std::string& text) override {
    Message(selvane::TMsgKind::Question, text);
    return false;
  }
};

void WaitForStdinToClose() {
  std::string line;
  while (std::getline(std::cin, line)) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "hold") == 0) {
    selvane::TGuardResult result;
    auto guard = selvane::TNamedGuard::Create(argv[2], result);
    std::printf(result == selvane::TGuardResult::Created ? "HELD\n" : "NOT HELD\n");
    std::fflush(stdout);
    WaitForStdinToClose();
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "start") == 0) {
    PrintingDialogs dialogs;
    selvane::TStartHooks hooks{dialogs, argv[2], [] {
      std::printf("RUNNING\n");
      std::fflush(stdout);
      WaitForStdinToClose();
    }};
    return selvane::RunProgram(hooks);
  }
  std::fprintf(stderr, "usage: start_probe start <config> | hold <name>\n");
  return 2;
}
