// The real widgets, offscreen. The behaviour itself is tested on the model;
// these check that the view is bound to it.
#include "qtgui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include "qtgui/float_minimizer.h"
#include "support/form_fixture.h"

namespace selvane {
namespace {

QColor TextColor(QWidget* w) { return w->palette().color(QPalette::Active, QPalette::ButtonText); }

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() {
    test::TRecordingDialogs quiet;
    ReadConfigText("", quiet);
    window = std::make_unique<TMainWindow>(dialogs, &timer);
    window->show();
    QApplication::processEvents();
  }
  // One tick in virtual time, then the window thread runs what it posted.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) {
      timer.Fire();
      QApplication::processEvents();
    }
  }
  TMainForm& Form() { return window->Form(); }

  test::TRecordingDialogs dialogs;
  test::TManualTimer timer;
  std::unique_ptr<TMainWindow> window;
};

TEST_F(MainWindowTest, StartsAt800x540AndStopsShrinkingAt640x415) {
  EXPECT_EQ(window->size(), QSize(800, 540));
  EXPECT_EQ(window->windowTitle(), "Frequency Response Analyzer");
  window->resize(500, 300);
  QApplication::processEvents();
  EXPECT_EQ(window->size(), QSize(640, 415));
  EXPECT_EQ(window->ExitButton()->x(), 550);
  EXPECT_EQ(window->Widget(Form().RunBtn)->x(), 490);
  // The sliders share the room between the sweep buttons and Run.
  EXPECT_EQ(window->Widget(Form().SwGaugeBar)->width(), window->Widget(Form().SineGaugeBar)->width());
  EXPECT_EQ(window->Widget(Form().SineGaugeBar)->geometry().right() + 1, 490 - 10);
}

TEST_F(MainWindowTest, UnitButtonsRecolourAndTheReadoutFollowsAtItsNextRefresh) {
  Form().Engine.SelmetPresent = true;
  Form().Engine.MeterCounts = 2000;
  window->Widget(Form().IndBVBtn)->click();
  EXPECT_EQ(TextColor(window->Widget(Form().IndBVBtn)), QColor(255, 0, 255));
  EXPECT_EQ(TextColor(window->Widget(Form().InVrmsBtn)), QColor(128, 0, 128));
  EXPECT_TRUE(window->Widget(Form().IndBVBtn)->isChecked());
  EXPECT_FALSE(window->Widget(Form().InVrmsBtn)->isChecked());
  Form().ReadoutDivider = 0;
  Tick();
  EXPECT_TRUE(window->Readout()->text().endsWith("dBV")) << window->Readout()->text().toStdString();
}

TEST_F(MainWindowTest, UtilitiesNeedBothInstrumentsAndRunUp) {
  QAction* utilities = window->Action(Form().System1);
  struct Case { bool gen, met, enabled; };
  for (Case c : {Case{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}}) {
    Form().Engine.SelgenPresent = c.gen;
    Form().Engine.SelmetPresent = c.met;
    window->Widget(Form().RunBtn)->click();
    EXPECT_FALSE(utilities->isEnabled());
    EXPECT_FALSE(window->Action(Form().SaveScr)->isEnabled());
    window->Widget(Form().RunBtn)->click();
    EXPECT_EQ(utilities->isEnabled(), c.enabled) << c.gen << c.met;
  }
  EXPECT_TRUE(window->Action(Form().Compensationoff1)->isChecked());
  EXPECT_FALSE(window->Action(Form().Compensationoff1)->isEnabled());
}

TEST_F(MainWindowTest, DemoSingleSweepThroughTheWidgets) {
  window->Widget(Form().SingleSweepBtn)->click();
  QPushButton* run = window->Widget(Form().RunBtn);
  run->click();
  EXPECT_EQ(run->text(), "Demo");
  EXPECT_TRUE(run->isChecked());
  for (int i = 0; i < 400 && run->isChecked(); ++i) Tick();
  EXPECT_FALSE(run->isChecked());
  EXPECT_EQ(run->text(), "Run");
  EXPECT_TRUE(window->Widget(Form().CompSetBtn)->isEnabled());
  EXPECT_TRUE(window->Widget(Form().OvrSetBtn)->isEnabled());
  EXPECT_TRUE(window->Widget(Form().ZoomFitBtn)->isEnabled());
  const QImage& img = window->Bitmap().Bitmap();
  int aqua = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) aqua += img.pixel(x, y) == qRgb(0, 255, 255);
  EXPECT_GT(aqua, 500);
}

TEST_F(MainWindowTest, ClosingDuringASweepStopsTheTicks) {
  window->Widget(Form().RunBtn)->click();
  Tick(30);
  ASSERT_TRUE(Form().Engine.SweepActive);
  window->close();
  EXPECT_FALSE(timer.running);
  const int32_t index = Form().Engine.PointIndex;
  Tick(10);  // the stopped timer fires nothing
  EXPECT_EQ(Form().Engine.PointIndex, index);
  window.reset();  // FormDestroy with the graph and the buffers
}

TEST_F(MainWindowTest, MinimizeAndRestoreEvents) {
  int minimized = 0, restored = 0;
  window->Minimizer().OnMinimize = [&](TFloatMinimizer&) { ++minimized; };
  window->Minimizer().OnRestore = [&](TFloatMinimizer&) { ++restored; };
  window->showMinimized();
  QApplication::processEvents();
  EXPECT_EQ(minimized, 1);
  EXPECT_EQ(restored, 0);
  window->showNormal();
  QApplication::processEvents();
  EXPECT_EQ(restored, 1);
  EXPECT_EQ(window->windowTitle(), "Frequency Response Analyzer");  // CopyTitle is off
  EXPECT_THROW(TFloatMinimizer second(window.get()), EThereCanBeOnlyOne);
}

TEST(FloatMinimizer, OwnerChecks) {
  QWidget form;
  form.setObjectName("AboutBox");
  QWidget child(&form);
  child.setObjectName("Panel1");
  try {
    TFloatMinimizer m(&child);
    FAIL();
  } catch (const EOwnerMustBeForm& e) {
    EXPECT_STREQ(e.what(), "Panel1 is not a form");
  }
  QWidget mainForm;
  TFloatMinimizer::SetMainForm(&mainForm);
  try {
    TFloatMinimizer m(&form);
    FAIL();
  } catch (const EOwnerMustBeMainForm& e) {
    EXPECT_STREQ(e.what(), "AboutBox is not the main form");
  }
  {
    TFloatMinimizer first(&mainForm, true);
    EXPECT_EQ(first.Title(), QApplication::applicationName().toStdString());  // CopyTitle on
    try {
      TFloatMinimizer second(&mainForm);
      FAIL();
    } catch (const EThereCanBeOnlyOne& e) {
      EXPECT_STREQ(e.what(), "Only one TFloatMinimizer per app!");
    }
  }
  TFloatMinimizer again(&mainForm);  // the instance went with the first
  TFloatMinimizer::SetMainForm(nullptr);
}

}  // namespace
}  // namespace selvane
