// SPDX-License-Identifier: GPL-3.0-or-later
// The program's modal boxes as Qt message boxes. Window thread only.
#pragma once

#include "window_ports/dialogs.h"

class QWidget;

namespace selvane {

class TQtDialogs : public IDialogs {
 public:
  void Message(TMsgKind kind, const std::string& text) override;
  bool Ask(const std::string& text, TAnswer safe) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  void Beep() override;
  bool SavePicture(TSaveChoice& choice) override;
  bool SaveTraceCsv(std::string& path) override;
  bool OpenTraceCsv(std::string& path) override;
  bool OpenMaskCsv(std::string& path) override;
  bool SaveSessionFile(std::string& path) override;
  bool OpenSessionFile(std::string& path) override;
  // Boxes are centred on this window when set.
  void SetParent(QWidget* parent) { parent_ = parent; }

 protected:
  QWidget* parent_ = nullptr;
  // What the save dialog keeps for the next time within the run.
  std::string lastPicture_;
  int lastFilter_ = 1;
  std::string lastTraceCsv_;  // the trace table dialogs start from the last one chosen
  std::string lastMaskCsv_;   // and the mask dialog from its own
  std::string lastSession_;   // the session dialogs likewise
};

}  // namespace selvane
