// SPDX-License-Identifier: GPL-3.0-or-later
// A dialog sink for tests: records every box and answers questions from a queue.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "window_ports/dialogs.h"

namespace selvane::test {

struct TShownBox {
  std::string caption;
  std::string text;
  bool operator==(const TShownBox&) const = default;
};

class TRecordingDialogs : public IDialogs {
 public:
  void Message(TMsgKind kind, const std::string& text) override {
    shown.push_back({MsgCaption(kind), text});
    if (onMessage) onMessage();
  }
  bool Ask(const std::string& text, TAnswer safe) override {
    shown.push_back({MsgCaption(TMsgKind::Question), text});
    askDefaults.push_back(safe);
    if (onAsk) onAsk();
    if (answers.empty()) return false;
    bool a = answers.front();
    answers.pop_front();
    return a;
  }
  // Answers input boxes from `inputs`: a value is OK with that text, nullopt Cancel.
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
    shown.push_back({caption, prompt});
    prefilled.push_back(value);
    if (inputs.empty()) return false;
    std::optional<std::string> a = inputs.front();
    inputs.pop_front();
    if (a) value = *a;
    if (onInput) onInput();
    return a.has_value();
  }
  void Beep() override { ++beeps; }
  // Answers the save dialog with `saveAs`, or cancels when it is empty.
  bool SavePicture(TSaveChoice& choice) override {
    shown.push_back({"Save", choice.path});
    if (!saveAs) return false;
    choice = *saveAs;
    return true;
  }
  // Answer the trace table dialogs with `csvSaveAs` / `csvOpen`, or cancel when empty.
  bool SaveTraceCsv(std::string& path) override {
    shown.push_back({"Save CSV", path});
    if (!csvSaveAs) return false;
    path = *csvSaveAs;
    return true;
  }
  bool OpenTraceCsv(std::string& path) override {
    shown.push_back({"Open CSV", path});
    if (!csvOpen) return false;
    path = *csvOpen;
    return true;
  }
  // Answer the session dialogs with `sessionSaveAs` / `sessionOpen`, or cancel when empty.
  bool SaveSessionFile(std::string& path) override {
    shown.push_back({"Save session", path});
    if (!sessionSaveAs) return false;
    path = *sessionSaveAs;
    return true;
  }
  bool OpenSessionFile(std::string& path) override {
    shown.push_back({"Open session", path});
    if (!sessionOpen) return false;
    path = *sessionOpen;
    return true;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& b : shown) t.push_back(b.text);
    return t;
  }

  std::vector<TShownBox> shown;
  std::deque<bool> answers;
  std::vector<TAnswer> askDefaults;  // the answer Enter would give, one per question
  std::deque<std::optional<std::string>> inputs;
  std::vector<std::string> prefilled;
  std::function<void()> onInput;    // runs while the input box is open
  std::function<void()> onAsk;      // runs while the question is open
  std::function<void()> onMessage;  // runs while a message box is open
  int beeps = 0;
  std::optional<TSaveChoice> saveAs;
  std::optional<std::string> csvSaveAs, csvOpen, sessionSaveAs, sessionOpen;
};

}  // namespace selvane::test
