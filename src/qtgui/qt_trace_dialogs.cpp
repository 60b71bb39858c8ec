// SPDX-License-Identifier: GPL-3.0-or-later
// The trace table and session dialogs of TQtDialogs. Window thread only.
#include <QDir>
#include <QFileDialog>

#include "qtgui/qt_dialogs.h"

namespace selvane {

namespace {

// A file dialog of one kind of file: its title, filter, suffix and the name
// a first save offers.
struct TFileKind {
  const char* title;
  const char* filter;
  const char* suffix;
  const char* defaultName;
};

// Runs one modal dialog for all the methods below. `last` is the caller's remembered path: it
// seeds the selection and is overwritten together with `path` only on acceptance, so a cancelled
// dialog returns false and leaves both as they were.
bool RunFileDialog(QWidget* parent, bool save, const TFileKind& kind, std::string& last, std::string& path) {
  QFileDialog dialog(parent, kind.title, QDir::currentPath());
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter(kind.filter);
  // Added to a typed name that has no suffix: "Trace" comes back as "Trace.csv".
  dialog.setDefaultSuffix(kind.suffix);
  // A remembered file takes precedence over the default name; a first open preselects nothing.
  if (!last.empty()) dialog.selectFile(QString::fromStdString(last));
  else if (save) dialog.selectFile(kind.defaultName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().first().toStdString();
  last = path;
  return true;
}

constexpr TFileKind kExportTrace{"Export trace", "CSV file (*.csv)", "csv", "Trace"};
constexpr TFileKind kLoadOverlay{"Load overlay", "CSV file (*.csv)", "csv", "Trace"};
constexpr TFileKind kLoadMask{"Load limit mask", "CSV file (*.csv)", "csv", "Trace"};
constexpr TFileKind kSaveSession{"Save session", "Selvane session (*.selvane)", "selvane", "Session"};
constexpr TFileKind kOpenSession{"Open session", "Selvane session (*.selvane)", "selvane", "Session"};

}  // namespace

// Shares lastTraceCsv_ with OpenTraceCsv, so a trace just exported is preselected when an overlay
// is loaded, and the other way round.
bool TQtDialogs::SaveTraceCsv(std::string& path) {
  return RunFileDialog(parent_, true, kExportTrace, lastTraceCsv_, path);
}

bool TQtDialogs::OpenTraceCsv(std::string& path) {
  return RunFileDialog(parent_, false, kLoadOverlay, lastTraceCsv_, path);
}

// Saving and opening sessions share lastSession_ in the same way.
bool TQtDialogs::SaveSessionFile(std::string& path) {
  return RunFileDialog(parent_, true, kSaveSession, lastSession_, path);
}

bool TQtDialogs::OpenSessionFile(std::string& path) {
  return RunFileDialog(parent_, false, kOpenSession, lastSession_, path);
}

// Masks keep a path of their own, so choosing one leaves the remembered trace alone.
bool TQtDialogs::OpenMaskCsv(std::string& path) { return RunFileDialog(parent_, false, kLoadMask, lastMaskCsv_, path); }

}  // namespace selvane
