// SPDX-License-Identifier: GPL-3.0-or-later
// The trace table dialogs worked as a user would: the filter they show, the
// suffix a bare name gets, the overwrite question, cancelling.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "qtgui/qt_dialogs.h"

namespace selvane {
namespace {

// Drives modal file dialogs from inside their own event loop: the input is queued on a zero-delay
// timer first, then the blocking dialog call is made and the timer fires within it. Each run
// reports through the returned bool, the caller's path, and the filter and question text kept in
// the fixture.
class TraceDialogTest : public ::testing::Test {
 protected:
  TraceDialogTest() {
    // Process id and test name keep test processes running at the same time out of each other's
    // directory.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("csv-dialog-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~TraceDialogTest() override { std::filesystem::remove_all(dir_); }

  // Types `name` (empty: cancels) and accepts; answers an overwrite question Yes.
  bool Run(bool save, const std::string& name, std::string& path) {
    return RunDialog(name, path, [&] { return save ? dialogs.SaveTraceCsv(path) : dialogs.OpenTraceCsv(path); });
  }
  bool RunDialog(const std::string& name, std::string& path, const std::function<bool()>& open) {
    // Must be queued before open(), which returns only once the dialog has closed; that wait also
    // keeps the locals captured by reference alive.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      // These are the object names inside Qt's own widget dialog; a native one has no such
      // children.
      auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
      auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (combo) filter = combo->currentText().toStdString();
      // Rejecting also when the name field is missing lets open() return instead of waiting
      // forever.
      if (name.empty() || !edit) return dialog->reject();
      edit->setText(QString::fromStdString((dir_ / name).string()));
      // Queued ahead of accept, because an overwrite question blocks inside that call. With no
      // question, the timer finds no message box and leaves the text alone.
      QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          asked = box->text().toStdString();
          box->button(QMessageBox::Yes)->click();
        }
      });
      // Called by name because accept is protected in QFileDialog.
      QMetaObject::invokeMethod(dialog, "accept");
    });
    return open();
  }

  TQtDialogs dialogs;
  std::filesystem::path dir_;
  // Neither is cleared between runs, so an empty question text proves something only before the
  // first question.
  std::string filter, asked;
};

TEST_F(TraceDialogTest, SaveGivesABareNameTheCsvSuffixAndAsksBeforeReplacing) {
  std::string path;
  ASSERT_TRUE(Run(true, "trace", path));
  EXPECT_EQ(filter, "CSV file (*.csv)");
  EXPECT_EQ(path, (dir_ / "trace.csv").string());
  EXPECT_EQ(asked, "");
  // The temporary stream closes at the end of the statement, so the file exists before the second
  // run, where "trace" becomes trace.csv and raises the question.
  std::ofstream(dir_ / "trace.csv") << "old";
  ASSERT_TRUE(Run(true, "trace", path));
  EXPECT_NE(asked.find("trace.csv"), std::string::npos) << asked;
  EXPECT_FALSE(Run(true, "", path));  // cancelled
}

TEST_F(TraceDialogTest, OpenChoosesAnExistingTable) {
  std::ofstream(dir_ / "ref.csv") << "10,1\n20,2\n";
  std::string path;
  ASSERT_TRUE(Run(false, "ref.csv", path));
  EXPECT_EQ(filter, "CSV file (*.csv)");
  EXPECT_EQ(path, (dir_ / "ref.csv").string());
  EXPECT_FALSE(Run(false, "", path));
}

// The session dialogs are the same dialog for their own kind of file.
TEST_F(TraceDialogTest, SessionDialogsGiveTheSessionSuffix) {
  std::string path;
  // Calls RunDialog directly, since Run chooses only between the two CSV dialogs.
  ASSERT_TRUE(RunDialog("bench", path, [&] { return dialogs.SaveSessionFile(path); }));
  EXPECT_EQ(filter, "Selvane session (*.selvane)");
  EXPECT_EQ(path, (dir_ / "bench.selvane").string());
  std::ofstream(dir_ / "bench.selvane") << "Selvane session 1.0\n";
  ASSERT_TRUE(RunDialog("bench.selvane", path, [&] { return dialogs.OpenSessionFile(path); }));
  EXPECT_EQ(filter, "Selvane session (*.selvane)");
  EXPECT_EQ(path, (dir_ / "bench.selvane").string());
  EXPECT_FALSE(RunDialog("", path, [&] { return dialogs.OpenSessionFile(path); }));
}

}  // namespace
}  // namespace selvane
