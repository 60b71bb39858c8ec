// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration dialog's view, offscreen, bound to the main window's form:
// its looks, and that it closes only when the procedure has returned.
#include "qtgui/calibration_dialog.h"

#include <QAction>
#include <QKeyEvent>
#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "qtgui/main_window.h"
#include "support/fake_record_meter.h"
#include "support/recording_generator.h"
#include "support/form_fixture.h"
#include "support/idle_ports.h"
#include "window_ports/wait_ms.h"

namespace selvane {
namespace {

// Virtual time for WaitMs inside the Qt event loop: each pass is one tick
// of the manual timer followed by Qt's event processing.
class TQtVirtualWait : public IWaitEnv {
 public:
  explicit TQtVirtualWait(test::TManualTimer& t) : timer_(t) { SetWaitEnv(this); }
  ~TQtVirtualWait() override { SetWaitEnv(nullptr); }
  uint32_t TickCount() override { return now; }
  void ProcessMessages() override {
    now += 50;
    timer_.Fire();
    QApplication::processEvents();
    if (onPass) onPass();
  }
  uint32_t now = 0;
  std::function<void()> onPass;

 private:
  test::TManualTimer& timer_;
};

class CalibrationDialogTest : public ::testing::Test {
 protected:
  CalibrationDialogTest() {
    test::TRecordingDialogs quiet;
    ReadConfigText("", quiet);
    window = std::make_unique<TMainWindow>(dialogs, &timer);
    view = std::make_unique<TCalibrDialogView>(window->Form().CalibrDialog, window.get());
    window->show();
    QApplication::processEvents();
  }
  TCalibrDialog& Model() { return window->Form().CalibrDialog; }

  test::TRecordingDialogs dialogs;
  test::TManualTimer timer;
  test::TFakeRecordMeter meter;         // answers every report read with an empty report
  test::TRecordingGenerator generator;  // takes every word
  std::unique_ptr<TMainWindow> window;
  std::unique_ptr<TCalibrDialogView> view;
  TQtVirtualWait time{timer};
};

TEST_F(CalibrationDialogTest, LooksAndCancel) {
  QString memo;
  bool okEnabled = false;
  QTimer::singleShot(0, view.get(), [&] {
    memo = view->Memo()->toPlainText();
    okEnabled = view->OKButton()->isEnabled();
    view->CancelButton()->click();
  });
  window->Action(window->Form().Calibration1)->trigger();
  EXPECT_EQ(view->windowTitle(), "  Calibration");
  EXPECT_EQ(view->size(), QSize(242, 215));
  EXPECT_EQ(view->OKButton()->text(), "OK");
  EXPECT_EQ(view->OKButton()->geometry(), QRect(39, 180, 75, 25));
  EXPECT_TRUE(view->OKButton()->isDefault());
  EXPECT_EQ(view->CancelButton()->text(), "Cancel");
  EXPECT_EQ(view->CancelButton()->geometry(), QRect(127, 180, 75, 25));
  EXPECT_TRUE(view->Memo()->isReadOnly());
  EXPECT_EQ(memo, QString(kCalibrIntroText).replace("\r\n", "\n"));
  EXPECT_TRUE(okEnabled);
  EXPECT_FALSE(view->isVisible());
  EXPECT_EQ(Model().ModalResult, TModalResult::Cancel);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(CalibrationDialogTest, EnterMeansOkAfterACancel) {
  // Left with the focus on Cancel (tabbed there, then pressed), the dialog
  // opened again takes Enter, as its memo invites, for OK.
  QTimer::singleShot(0, view.get(), [&] {
    view->CancelButton()->setFocus();
    view->CancelButton()->click();
  });
  window->Action(window->Form().Calibration1)->trigger();
  ASSERT_EQ(Model().ModalResult, TModalResult::Cancel);
  QWidget* focused = nullptr;
  bool okDefault = false;
  QTimer::singleShot(0, view.get(), [&] {
    focused = view->focusWidget();
    okDefault = view->OKButton()->isDefault();
    QWidget* to = focused ? focused : view.get();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(to, &release);
  });
  window->Action(window->Form().Calibration1)->trigger();
  EXPECT_EQ(focused, view->OKButton());
  EXPECT_TRUE(okDefault);
  // OK ran the procedure, which found no instruments and said so.
  EXPECT_EQ(dialogs.Texts(),
            std::vector<std::string>{"An instrument was disconnected\r\nCalibration stopped, nothing changed"});
  EXPECT_FALSE(view->isVisible());
}

TEST_F(CalibrationDialogTest, CancelWhileRunningClosesWhenTheProcedureHasReturned) {
  bool visibleAfterCancel = false;
  int progressSeen = -1;
  QString memoSeen;
  time.onPass = [&] {
    if (time.now == 30000) {
      progressSeen = view->ProgressBar()->value();
      memoSeen = view->Memo()->toPlainText();
      view->CancelButton()->click();
      visibleAfterCancel = view->isVisible();
    }
  };
  // The procedure wants both instruments; a generator that takes its words
  // (a run starts only once its run word went out) and a meter that answers
  // with empty reports are enough for the dialog's own behaviour.
  window->Form().Engine.Selgen.Claim(&generator);
  window->Form().Engine.Selmet.Claim(&meter);
  QTimer::singleShot(0, view.get(), [&] { view->OKButton()->click(); });
  window->Action(window->Form().Calibration1)->trigger();
  EXPECT_TRUE(visibleAfterCancel);  // still inside its wait
  EXPECT_GT(progressSeen, 10);      // the initial scan is behind it
  EXPECT_TRUE(memoSeen.endsWith("Please wait.")) << memoSeen.toStdString();
  EXPECT_FALSE(view->isVisible());
  EXPECT_LE(time.now, 31000u);
  EXPECT_EQ(Model().ModalResult, TModalResult::Cancel);
  EXPECT_FALSE(window->Form().RunBtn.IsDown());
}

TEST_F(CalibrationDialogTest, UtilitiesMenuItems) {
  TMainForm& f = window->Form();
  // "Save calibration data" saves: here it finds no meter and says so.
  f.MeterCal().CalX10Pending = true;
  f.Savecalibrationdata1.Enabled = true;
  window->SyncFromModel();
  window->Action(f.Savecalibrationdata1)->trigger();
  EXPECT_EQ(
      dialogs.Texts(),
      std::vector<std::string>{
          "Meter not connected\r\nCalibration data not saved x10\r\nPlug it in and choose Utilities > Save calibration data."});

  // "Basic compensation off" flips its check in the model and the menu.
  f.Compensationoff1.Enabled = true;
  window->SyncFromModel();
  QAction* a = window->Action(f.Compensationoff1);
  ASSERT_TRUE(a->isChecked());
  a->trigger();
  EXPECT_FALSE(f.Compensationoff1.Checked);
  EXPECT_FALSE(a->isChecked());
  a->trigger();
  EXPECT_TRUE(f.Compensationoff1.Checked);
  EXPECT_TRUE(a->isChecked());
}

}  // namespace
}  // namespace selvane
