// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the program's start sequence in a process of its own, for the start
// tests. Boxes are printed as "BOX <caption>|<text>" lines instead of shown.
//   start_probe start <config path> <guard namespace>
//       the start sequence; its "window" prints RUNNING and stays until stdin
//       closes
//   start_probe hold <name> <guard namespace> [<user id>]
//       takes one named guard (as that user, named for this one's id when
//       given: a squatter), prints HELD or NOT HELD, waits
// Tests give each case a guard namespace of its own, so they never meet a
// copy of the program that really runs, nor each other.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>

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
  bool Ask(const std::string& text, selvane::TAnswer) override {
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
  if (argc == 5 && std::strcmp(argv[1], "hold") == 0) {
    // Our user's guard name, bound by another user.
    const std::string name = selvane::GuardName(argv[3], argv[2]);
    if (setuid(static_cast<uid_t>(std::stoul(argv[4]))) != 0) return 3;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    const bool held = bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && listen(fd, 1) == 0;
    std::printf(held ? "HELD\n" : "NOT HELD\n");
    std::fflush(stdout);
    WaitForStdinToClose();
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "hold") == 0) {
    selvane::TGuardResult result;
    std::string error;
    auto guard = selvane::TNamedGuard::Create(argv[2], result, error, argv[3]);
    std::printf(result == selvane::TGuardResult::Created ? "HELD\n" : "NOT HELD\n");
    std::fflush(stdout);
    WaitForStdinToClose();
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "start") == 0) {
    PrintingDialogs dialogs;
    selvane::TStartHooks hooks{dialogs, argv[2], [] {
                                 std::printf("RUNNING\n");
                                 std::fflush(stdout);
                                 WaitForStdinToClose();
                               }};
    hooks.guardNamespace = argv[3];
    return selvane::RunProgram(hooks);
  }
  std::fprintf(stderr, "usage: start_probe start <config> <namespace> | hold <name> <namespace> [<uid>]\n");
  return 2;
}
