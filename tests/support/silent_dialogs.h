// SPDX-License-Identifier: GPL-3.0-or-later
// A dialog sink that shows nothing and answers No/Cancel, for programs that
// run the code without a person (benchmarks, fuzzers, the start probe).
#pragma once

#include "window_ports/dialogs.h"

namespace selvane::test {

class TSilentDialogs : public IDialogs {
 public:
  void Message(TMsgKind, const std::string&) override {}
  bool Ask(const std::string&, TAnswer) override { return false; }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
  void Beep() override {}
  bool SavePicture(TSaveChoice&) override { return false; }
  bool SaveTraceCsv(std::string&) override { return false; }
  bool OpenTraceCsv(std::string&) override { return false; }
  bool SaveSessionFile(std::string&) override { return false; }
  bool OpenSessionFile(std::string&) override { return false; }
};

}  // namespace selvane::test
