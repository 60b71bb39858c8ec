// SPDX-License-Identifier: GPL-3.0-or-later
// The boxes the main form would show, for a command without a window: each
// becomes one line on stderr ("selvane-sweep: ..."), every question is
// answered No and every file dialog cancelled. The frequency entry's box
// takes the text the command was given. Main thread.
#pragma once

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "window_ports/dialogs.h"

namespace selvane {

// A box's text on one line: its line breaks become ": " after a line that
// ends without a stop, else a blank.
std::string OneLine(const std::string& text);

class TCommandDialogs final : public IDialogs {
 public:
  explicit TCommandDialogs(std::ostream& err) : err_(err) {}

  void Message(TMsgKind kind, const std::string& text) override;
  bool Ask(const std::string& text, TAnswer safe) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool SavePicture(TSaveChoice&) override { return false; }
  bool SaveTraceCsv(std::string&) override { return false; }
  bool OpenTraceCsv(std::string&) override { return false; }
  bool SaveSessionFile(std::string&) override { return false; }
  bool OpenSessionFile(std::string&) override { return false; }
  void Beep() override {}

  // The next input box is answered OK with `text`.
  void AnswerNextInput(const std::string& text) { answers_.push_back(text); }
  // While set, boxes are kept in `held` instead of printed.
  bool hold = false;
  std::vector<std::string> held;

 private:
  void Say(const std::string& text);
  std::ostream& err_;
  std::deque<std::string> answers_;
};

}  // namespace selvane
