// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/calibration_dialog.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>

namespace selvane {

TCalibrDialogView::TCalibrDialogView(TCalibrDialog& model, QWidget* parent) : QDialog(parent, Qt::Tool), model_(model) {
  setObjectName("CalibrDialog");
  setWindowTitle(QString::fromStdString(model.Caption));
  setFixedSize(242, 215);
  QFont font("Liberation Sans");
  font.setPixelSize(11);
  setFont(font);
  // The memo's panel gives up its lowest 20 pixels to the progress bar.
  auto* panel = new QFrame(this);
  panel->setGeometry(8, 8, 225, 141);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  memo_ = new QPlainTextEdit(panel);
  memo_->setGeometry(2, 2, 221, 137);
  memo_->setFrameStyle(QFrame::NoFrame);
  memo_->setReadOnly(true);
  memo_->setObjectName("CalMemo");
  progress_ = new QProgressBar(this);
  progress_->setGeometry(8, 155, 225, 16);
  progress_->setRange(0, TCalibrDialog::kProgressMax);
  progress_->setTextVisible(false);
  auto button = [this](const TPushButton& m) {
    auto* b = new QPushButton(QString::fromStdString(m.Caption), this);
    b->setGeometry(m.Left, m.Top, m.Width, m.Height);
    return b;
  };
  ok_ = button(model.OKBtn);
  ok_->setObjectName("OKBtn");
  ok_->setDefault(true);
  cancel_ = button(model.CancelBtn);
  cancel_->setObjectName("CancelBtn");
  // Enter means OK even with the focus on Cancel (the memo says "press
  // <OK>"); Escape and Space on Cancel still cancel.
  cancel_->setAutoDefault(false);
  connect(ok_, &QPushButton::clicked, this, [this] {
    model_.OKBtnClick();
    SyncFromModel();
    CloseIfDone();
  });
  connect(cancel_, &QPushButton::clicked, this, &TCalibrDialogView::reject);
  model_.OnChange = [this] { SyncFromModel(); };
  // Modal to the main window only: the bench's panel beside it stays usable,
  // so an instrument can be pulled out in the middle of a calibration.
  setWindowModality(Qt::WindowModal);
  model_.RunModal = [this] {
    SyncFromModel();
    // A dialog shown again keeps the focus where it was left (on Cancel
    // after a cancel): each showing starts on OK.
    if (ok_->isEnabled()) ok_->setFocus();
    exec();
  };
}

TCalibrDialogView::~TCalibrDialogView() {
  model_.OnChange = nullptr;
  model_.RunModal = nullptr;
}

void TCalibrDialogView::SyncFromModel() {
  const std::string text = model_.CalMemo.Text();
  if (text != memoText_) {
    memoText_ = text;
    QString t = QString::fromStdString(text).replace("\r\n", "\n");
    if (t.endsWith('\n')) t.chop(1);
    memo_->setPlainText(t);
    memo_->verticalScrollBar()->setValue(memo_->verticalScrollBar()->maximum());
  }
  ok_->setEnabled(model_.OKBtn.Enabled);
  if (model_.OKBtn.Enabled) ok_->setDefault(true);
  progress_->setValue(model_.Progress);
}

void TCalibrDialogView::reject() {
  // While the procedure runs it ends at its next wait; the dialog closes
  // when its click handler has returned.
  model_.CancelBtnClick();
  CloseIfDone();
}

void TCalibrDialogView::CloseIfDone() {
  if (model_.ModalResult == TModalResult::None || model_.Running()) return;
  done(model_.ModalResult == TModalResult::OK ? QDialog::Accepted : QDialog::Rejected);
}

}  // namespace selvane
