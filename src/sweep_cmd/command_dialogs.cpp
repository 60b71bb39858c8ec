// SPDX-License-Identifier: GPL-3.0-or-later
#include "sweep_cmd/command_dialogs.h"

#include "sweep_cmd/sweep_options.h"

namespace selvane {

// Turns each box's text into one stderr line, or keeps it in `held` while `hold` is set. Ask goes
// the same way and returns false; InputQuery hands out the queued answers in order, and returns
// false with `value` untouched once none is left.
std::string OneLine(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') continue;
    if (c != '\n') {
      out += c;
      continue;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // Breaks in a row add one separator: "A\n\nB" becomes "A: B".
    const char last = out.empty() ? '.' : out.back();
    out += last == '.' || last == ':' || last == '?' || last == '!' ? " " : ": ";
  }
  return out;
}

void TCommandDialogs::Say(const std::string& text) {
  if (hold) {
    held.push_back(OneLine(text));
    return;
  }
  err_ << kSweepCommand << ": " << OneLine(text) << '\n';
  err_.flush();
}

void TCommandDialogs::Message(TMsgKind, const std::string& text) { Say(text); }

bool TCommandDialogs::Ask(const std::string& text, TAnswer) {
  Say(text + " (answered No)");
  return false;
}

bool TCommandDialogs::InputQuery(const std::string&, const std::string&, std::string& value) {
  if (answers_.empty()) return false;
  value = answers_.front();
  answers_.pop_front();
  return true;
}

}  // namespace selvane
