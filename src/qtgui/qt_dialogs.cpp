// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/qt_dialogs.h"

#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QString>

namespace selvane {

namespace {

// Texts use CR LF between lines; Qt wants LF. File names in them are UTF-8.
QString ToQt(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).replace("\r\n", "\n");
}

// A box blocks its own window only: other windows of the process (the
// bench's panel, which plugs and unplugs the instruments) stay usable.
void KeepToItsWindow(QMessageBox& box) {
  if (box.parentWidget()) box.setWindowModality(Qt::WindowModal);
}

}  // namespace

void TQtDialogs::Message(TMsgKind kind, const std::string& text) {
  QMessageBox::Icon icon = kind == TMsgKind::Error         ? QMessageBox::Critical
                           : kind == TMsgKind::Question    ? QMessageBox::Question
                           : kind == TMsgKind::Information ? QMessageBox::Information
                                                           : QMessageBox::NoIcon;
  QMessageBox box(icon, MsgCaption(kind), ToQt(text), QMessageBox::Ok, parent_);
  KeepToItsWindow(box);
  box.exec();
}

bool TQtDialogs::Ask(const std::string& text, TAnswer safe) {
  QMessageBox box(QMessageBox::Question, MsgCaption(TMsgKind::Question), ToQt(text), QMessageBox::Yes | QMessageBox::No,
                  parent_);
  box.setDefaultButton(safe == TAnswer::Yes ? QMessageBox::Yes : QMessageBox::No);
  KeepToItsWindow(box);
  return box.exec() == QMessageBox::Yes;
}

}  // namespace selvane

namespace selvane {

bool TQtDialogs::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  bool ok = false;
  QString text = QInputDialog::getText(parent_, ToQt(caption), ToQt(prompt), QLineEdit::Normal, ToQt(value), &ok);
  if (ok) value = text.toStdString();
  return ok;
}

}  // namespace selvane

namespace selvane {

void TQtDialogs::Beep() { QApplication::beep(); }

}  // namespace selvane

namespace selvane {

bool TQtDialogs::SavePicture(TSaveChoice& choice) {
  const QStringList filters{"PNG Image (*.png)", "BMP Image (*.bmp)", "SVG Image (*.svg)", "PDF Document (*.pdf)"};
  const QStringList suffixes{"png", "bmp", "svg", "pdf"};
  QFileDialog dialog(parent_, "Save As", QDir::currentPath());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(filters);
  const int start = lastFilter_ >= 1 && lastFilter_ <= filters.size() ? lastFilter_ - 1 : 0;
  dialog.selectNameFilter(filters[start]);
  // A name typed without an extension gets the chosen format's, before the
  // dialog's own overwrite question looks at it.
  dialog.setDefaultSuffix(suffixes[start]);
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &filters, &suffixes](const QString& f) {
    dialog.setDefaultSuffix(suffixes[std::max<qsizetype>(0, filters.indexOf(f))]);
  });
  dialog.selectFile(lastPicture_.empty() ? QString("Picture") : QString::fromStdString(lastPicture_));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  choice.path = dialog.selectedFiles().first().toStdString();
  choice.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  lastPicture_ = choice.path;
  lastFilter_ = choice.filterIndex;
  return true;
}

}  // namespace selvane
