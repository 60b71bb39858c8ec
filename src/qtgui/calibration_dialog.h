// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration dialog's Qt view, bound to the form's TCalibrDialog model:
// OK runs the procedure, Cancel, Escape and the close box set the result
// Cancel, and the dialog closes once a result is set and the procedure has
// returned. The widgets follow the model at each of its changes. Window
// thread only.
#pragma once

#include <QDialog>
#include <string>

#include "form/calibr_dialog.h"

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace selvane {

class TCalibrDialogView : public QDialog {
  Q_OBJECT
 public:
  TCalibrDialogView(TCalibrDialog& model, QWidget* parent = nullptr);
  ~TCalibrDialogView() override;

  QPushButton* OKButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  QPlainTextEdit* Memo() const { return memo_; }
  QProgressBar* ProgressBar() const { return progress_; }
  void SyncFromModel();

 public slots:
  void reject() override;

 private:
  void CloseIfDone();

  TCalibrDialog& model_;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  QProgressBar* progress_ = nullptr;
  std::string memoText_ = "\x01";
};

}  // namespace selvane
