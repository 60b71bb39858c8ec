// A dialog sink for tests: records every box and answers questions from a queue.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/dialogs.h"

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
  }
  bool Ask(const std::string& text) override {
    shown.push_back({MsgCaption(TMsgKind::Question), text});
    if (answers.empty()) return false;
    bool a = answers.front();
    answers.pop_front();
    return a;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& b : shown) t.push_back(b.text);
    return t;
  }

  std::vector<TShownBox> shown;
  std::deque<bool> answers;
};

}  // namespace selvane::test
