// The program's modal boxes as Qt message boxes. Window thread only.
#pragma once

#include "app/dialogs.h"

class QWidget;

namespace selvane {

class TQtDialogs : public IDialogs {
 public:
  void Message(TMsgKind kind, const std::string& text) override;
  bool Ask(const std::string& text) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  void Beep() override;
  // Boxes are centred on this window when set.
  void SetParent(QWidget* parent) { parent_ = parent; }

 protected:
  QWidget* parent_ = nullptr;
};

}  // namespace selvane
