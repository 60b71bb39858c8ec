// SPDX-License-Identifier: GPL-3.0-or-later
#include "form/calibr_dialog.h"

#include "form/main_form.h"

namespace selvane {

// Splits texts into memo lines and frames one modal showing of the dialog. FormShow resets the
// outcome flags, RunModal runs until a result is set, and FormClose puts the main window back. The
// flags outlive the close, since callers ask about the new table afterwards.
void TMemo::Add(const std::string& text) {
  size_t from = 0;
  for (;;) {
    const size_t at = text.find("\r\n", from);
    if (at == std::string::npos) {
      // Text ending in CR LF, like empty text, adds an empty line here.
      Lines.push_back(text.substr(from));
      return;
    }
    Lines.push_back(text.substr(from, at - from));
    from = at + 2;
  }
}

std::string TMemo::Text() const {
  std::string t;
  for (const std::string& l : Lines) t += l + "\r\n";
  return t;
}

TCalibrDialog::TCalibrDialog(TMainForm& form) : f_(form) {}

TModalResult TCalibrDialog::ShowModal() {
  ModalResult = TModalResult::None;
  showing_ = true;
  FormShow();
  Changed();
  if (RunModal) RunModal();
  FormClose();
  showing_ = false;
  Changed();
  return ModalResult;
}

void TCalibrDialog::FormShow() {
  CalMemo.Add(f_.ProbeBtn.IsDown() ? kCalibrProbeIntroText : kCalibrIntroText);
  OKBtn.Enabled = true;
  Progress = 0;
  // A showing closed without OK has measured nothing, whatever an earlier one did.
  tableStored_ = false;
  instrumentLost_ = false;
  basicOffAtShow_ = f_.Compensationoff1.Checked;
}

void TCalibrDialog::FormClose() {
  CalMemo.Clear();
  // Run must be up before the restore moves markers, sweep time and level.
  Press(f_.RunBtn, false);
  RestoreUserSettings();
  // The procedure switches this both ways, and RestoreUserSettings leaves it alone.
  f_.Compensationoff1.Checked = basicOffAtShow_;
  f_.Engine.PublishControls();
}

void TCalibrDialog::Changed() {
  if (OnChange) OnChange();
}

}  // namespace selvane
