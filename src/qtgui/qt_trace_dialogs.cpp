// SPDX-License-Identifier: GPL-3.0-or-later
// The trace table dialogs of TQtDialogs. Window thread only.
#include <QDir>
#include <QFileDialog>

#include "qtgui/qt_dialogs.h"

namespace selvane {

namespace {

bool RunCsvDialog(QWidget* parent, bool save, std::string& last, std::string& path,
                  const char* openCaption = "Load overlay") {
  QFileDialog dialog(parent, save ? "Export trace" : openCaption, QDir::currentPath());
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter("CSV file (*.csv)");
  dialog.setDefaultSuffix("csv");
  if (!last.empty()) dialog.selectFile(QString::fromStdString(last));
  else if (save) dialog.selectFile("Trace");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().first().toStdString();
  last = path;
  return true;
}

}  // namespace

bool TQtDialogs::SaveTraceCsv(std::string& path) { return RunCsvDialog(parent_, true, lastTraceCsv_, path); }

bool TQtDialogs::OpenTraceCsv(std::string& path) { return RunCsvDialog(parent_, false, lastTraceCsv_, path); }

bool TQtDialogs::OpenMaskCsv(std::string& path) {
  return RunCsvDialog(parent_, false, lastMaskCsv_, path, "Load limit mask");
}

}  // namespace selvane
