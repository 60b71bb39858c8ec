// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/qt_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace selvane {
namespace {

// Works the save dialog as a user would: picks a filter in its combo box,
// types a name and presses Save.
class SaveDialogTest : public ::testing::Test {
 protected:
  SaveDialogTest() {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("dialog-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~SaveDialogTest() override { std::filesystem::remove_all(dir_); }

  // filter: 0 keeps the one the dialog opened with, else 1 PNG, 2 BMP, 3 SVG, 4 PDF.
  bool Save(int filter, const std::string& name, TSaveChoice& choice) {
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo");
      auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (!combo || !edit) return dialog->reject();
      opened = combo->currentText().toStdString();
      if (filter != 0) {
        combo->setCurrentIndex(filter - 1);
        emit combo->activated(filter - 1);
        emit combo->textActivated(combo->currentText());
      }
      edit->setText(QString::fromStdString((dir_ / name).string()));
      // Answers the overwrite question, if one comes, with Yes.
      QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          asked = box->text().toStdString();
          box->button(QMessageBox::Yes)->click();
        }
      });
      QMetaObject::invokeMethod(dialog, "accept");  // the Save button
    });
    return dialogs.SavePicture(choice);
  }

  TQtDialogs dialogs;
  std::filesystem::path dir_;
  std::string opened;
  std::string asked;
};

TEST_F(SaveDialogTest, TypedNameWithoutExtensionGetsTheChosenFormats) {
  struct Case {
    const char* name;
    int filter;
    const char* typed;
    int wantFilter;
    const char* wantFile;
  };
  // One dialog after the other: each opens with the filter chosen last.
  const Case cases[] = {
      {"PNG at start", 0, "first", 1, "first.png"},
      {"BMP chosen", 2, "second", 2, "second.bmp"},
      {"BMP kept from last time", 0, "third", 2, "third.bmp"},
      {"back to PNG", 1, "fourth", 1, "fourth.png"},
      {"a typed extension stays", 2, "fifth.png", 2, "fifth.png"},
      {"SVG chosen", 3, "sixth", 3, "sixth.svg"},
      {"PDF chosen", 4, "seventh", 4, "seventh.pdf"},
      {"PDF kept from last time", 0, "eighth", 4, "eighth.pdf"},
  };
  for (const Case& c : cases) {
    TSaveChoice choice;
    ASSERT_TRUE(Save(c.filter, c.typed, choice)) << c.name;
    EXPECT_EQ(choice.filterIndex, c.wantFilter) << c.name;
    EXPECT_EQ(choice.path, (dir_ / c.wantFile).string()) << c.name;
  }
}

// The question looks at the name with the extension the format gives it.
TEST_F(SaveDialogTest, AsksBeforeReplacingTheFileTheNameBecomes) {
  std::ofstream(dir_ / "old.bmp") << "old";
  TSaveChoice choice;
  ASSERT_TRUE(Save(1, "old", choice));
  EXPECT_EQ(asked, "");  // old.png is new
  ASSERT_TRUE(Save(2, "old", choice));
  EXPECT_NE(asked.find("old.bmp"), std::string::npos) << asked;
  EXPECT_EQ(choice.path, (dir_ / "old.bmp").string());
}

TEST_F(SaveDialogTest, OpensWithTheLastFilter) {
  TSaveChoice choice;
  ASSERT_TRUE(Save(0, "a", choice));
  EXPECT_EQ(opened, "PNG Image (*.png)");
  ASSERT_TRUE(Save(2, "b", choice));
  ASSERT_TRUE(Save(0, "c", choice));
  EXPECT_EQ(opened, "BMP Image (*.bmp)");
}

// Enter in a question box gives the answer the question names as safe.
TEST(QuestionBoxTest, EnterGivesTheSafeAnswer) {
  struct Case {
    const char* name;
    TAnswer safe;
    bool want;
  };
  const Case cases[] = {{"Yes, as most questions", TAnswer::Yes, true},
                        {"No, when Yes would do harm", TAnswer::No, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TQtDialogs dialogs;
    // Answers queued by earlier tests for boxes that never came run now, not
    // in this box.
    QCoreApplication::processEvents();
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      seen = true;
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(box, &enter);
    });
    EXPECT_EQ(dialogs.Ask("Close the program anyway?", c.safe), c.want);
    EXPECT_TRUE(seen);
  }
}

}  // namespace
}  // namespace selvane
