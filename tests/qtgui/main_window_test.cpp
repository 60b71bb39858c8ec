// SPDX-License-Identifier: GPL-3.0-or-later
// The real widgets, offscreen. The behaviour itself is tested on the model;
// these check that the view is bound to it.
#include "qtgui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "qtgui/float_minimizer.h"
#include "support/form_fixture.h"
#include "support/idle_ports.h"
#include "support/recording_generator.h"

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
  // A key as the keyboard gives it: to the widget with the focus (else the
  // window), the window's shortcuts first.
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(to, &release);
    QApplication::processEvents();
  }
  QAction* MenuItem(const QString& menu, const QString& item) {
    for (QAction* m : window->menuBar()->actions())
      if (m->text() == menu && m->menu())
        for (QAction* a : m->menu()->actions())
          if (a->text() == item) return a;
    return nullptr;
  }

  test::TRecordingDialogs dialogs;
  test::TManualTimer timer;
  std::unique_ptr<TMainWindow> window;
};

TEST_F(MainWindowTest, StartsAt800x540AndStopsShrinkingAt640x440) {
  EXPECT_EQ(window->size(), QSize(800, 540));
  EXPECT_EQ(window->windowTitle(), "Frequency Response Analyzer");
  window->resize(500, 300);
  QApplication::processEvents();
  EXPECT_EQ(window->size(), QSize(640, 440));
  EXPECT_EQ(window->ExitButton()->x(), 550);
  EXPECT_EQ(window->Widget(Form().RunBtn)->x(), 490);
  // The sliders share the room between the sweep buttons and Run.
  EXPECT_EQ(window->Widget(Form().SwGaugeBar)->width(), window->Widget(Form().SineGaugeBar)->width());
  EXPECT_EQ(window->Widget(Form().SineGaugeBar)->geometry().right() + 1, 490 - 10);
}

// At the smallest size every button of the right-hand panel shows whole,
// the last ones (Peak, Fit curve) too.
TEST_F(MainWindowTest, TheSmallestWindowShowsEveryPanelButton) {
  window->resize(kMinWidth, kMinHeight);
  QApplication::processEvents();
  TMainForm& f = Form();
  for (TSpeedButton* b : {&f.ZoomAllBtn, &f.PeakBtn, &f.FitCurveBtn}) {
    SCOPED_TRACE(b->Caption);
    QPushButton* w = window->Widget(*b);
    EXPECT_EQ(w->visibleRegion().boundingRect(), w->rect());
  }
}

TEST_F(MainWindowTest, UnitButtonsRecolourAndTheReadoutFollowsAtItsNextRefresh) {
  Form().Engine.Selmet.Claim(&test::IdleMeter());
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
  QAction* utilities = window->Action(Form().UtilitiesMenu);
  struct Case {
    bool gen, met, enabled;
  };
  for (Case c : {Case{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}}) {
    Form().Engine.Selgen.Claim(c.gen ? &test::IdleGenerator() : nullptr);
    Form().Engine.Selmet.Claim(c.met ? &test::IdleMeter() : nullptr);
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

TEST_F(MainWindowTest, TheStatusLineShowsTheModelsTextUnderThePanels) {
  QLabel* status = window->StatusText();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), "Demo: no instruments  |  No probe");
  window->Widget(Form().ProbeBtn)->click();
  EXPECT_EQ(status->text(), "Demo: no instruments  |  Probe 10:1") << "follows a handler at once";
  Form().Engine.Selgen.Claim(&test::IdleGenerator());
  Form().Engine.Selmet.Claim(&test::IdleMeter());
  Form().StatusLine.RunStopped("the meter was unplugged");
  Tick();
  EXPECT_EQ(
      status->text(),
      "Selgen and Selmet  |  Calibration: basic conversion only  |  Probe 10:1  |  Stopped: the meter was unplugged");
  EXPECT_TRUE(status->isVisible());
  // Below the bottom panel, clear of the graph.
  const QPoint at = status->mapTo(window.get(), QPoint(0, 0));
  const QPoint run = window->Widget(Form().RunBtn)->mapTo(window.get(), QPoint(0, 0));
  EXPECT_GT(at.y(), run.y() + window->Widget(Form().RunBtn)->height());
  window->Widget(Form().RunBtn)->click();
  EXPECT_FALSE(status->text().contains("Stopped"));
}

// At the smallest width the line is fitted, never cut: what is shown fits
// its label, the stop reason stays, and the whole line is the tool tip.
TEST_F(MainWindowTest, TheStatusLineFitsTheSmallestWindow) {
  QLabel* status = window->StatusText();
  Form().Engine.Selgen.Claim(&test::IdleGenerator());
  Form().Engine.Selmet.Claim(&test::IdleMeter());
  Form().StatusLine.RunStopped("the generator was plugged in");
  window->Widget(Form().ProbeBtn)->click();
  const std::string full = Form().StatusLine.Text();
  for (int w : {1600, 800, 640}) {
    window->resize(w, 540);
    QApplication::processEvents();
    ASSERT_EQ(window->width(), w);
    const QString shown = status->text();
    EXPECT_LE(status->fontMetrics().horizontalAdvance(shown), status->contentsRect().width()) << w;
    EXPECT_TRUE(shown.contains("Stopped: the generator was plugged in")) << w << ": " << shown.toStdString();
    EXPECT_EQ(status->toolTip().toStdString(), full);
    if (w == 1600) {
      EXPECT_EQ(shown.toStdString(), full);
    }
    if (w == 640) {  // else this width would prove nothing
      ASSERT_GT(status->fontMetrics().horizontalAdvance(QString::fromStdString(full)), status->contentsRect().width());
    }
  }
  EXPECT_EQ(window->width(), 640) << "the line does not widen the window";
}

// A window manager may send a second close (a second click on the title
// bar's close while the last messages run): the closing words go once.
TEST_F(MainWindowTest, ASecondCloseEventSendsNoSecondClosingSequence) {
  test::TRecordingGenerator gen;
  Form().Engine.Selgen.Claim(&gen);
  for (int i = 0; i < 2; ++i) {
    QCloseEvent e;
    QApplication::sendEvent(window.get(), &e);
    EXPECT_TRUE(e.isAccepted());
  }
  EXPECT_EQ(gen.Take(), (std::vector<uint32_t>{0x102100, 0x40000, 0x20000, 0x10000, 0}));
  window.reset();  // nor at destruction
  EXPECT_TRUE(gen.words.empty());
}

// The closing words may each wait out a transfer's bound: the window is
// gone before the first of them goes out.
TEST_F(MainWindowTest, TheWindowIsHiddenBeforeTheClosingWords) {
  struct TWatchingGenerator : test::TRecordingGenerator {
    bool SendWord(uint32_t word) override {
      visibleAtSend.push_back(window->isVisible());
      return TRecordingGenerator::SendWord(word);
    }
    QWidget* window = nullptr;
    std::vector<bool> visibleAtSend;
  } gen;
  gen.window = window.get();
  Form().Engine.Selgen.Claim(&gen);
  QCloseEvent e;
  QApplication::sendEvent(window.get(), &e);
  EXPECT_TRUE(e.isAccepted());
  EXPECT_EQ(gen.visibleAtSend, std::vector<bool>(5, false));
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

// Every grouped and toggle button, clicked through its widget: whatever the
// model's group rule did with the click, the widgets show the model's Down
// states and colours afterwards.
TEST_F(MainWindowTest, ClickedButtonsShowTheModelsState) {
  TMainForm& f = Form();
  TSpeedButton* buttons[] = {&f.InVrmsBtn, &f.IndBVBtn, &f.RLockBtn,  &f.AutoSweepBtn, &f.SingleSweepBtn, &f.ProbeBtn,
                             &f.CompOnBtn, &f.OvrOnBtn, &f.LvlCurBtn, &f.FreqCurBtn,   &f.PauseBtn,       &f.RunBtn};
  f.CompOnBtn.Enabled = true;
  f.OvrOnBtn.Enabled = true;
  f.PauseBtn.Enabled = true;
  window->SyncFromModel();
  auto checkAll = [&](const char* what) {
    for (TSpeedButton* b : buttons) {
      QPushButton* w = window->Widget(*b);
      EXPECT_EQ(w->isChecked(), b->IsDown()) << what << ": " << b->Caption;
      EXPECT_EQ(TextColor(w), QColor(ToRgb(b->FontColor))) << what << ": " << b->Caption;
    }
  };
  for (TSpeedButton* clicked : buttons) {
    for (int i = 0; i < 2; ++i) {
      window->Widget(*clicked)->click();
      checkAll(clicked->Caption.c_str());
    }
  }
}

TEST_F(MainWindowTest, ClickingTheUnitButtonThatIsDownKeepsItDownAndRunsItsHandler) {
  TMainForm& f = Form();
  QPushButton* vrms = window->Widget(f.InVrmsBtn);
  QPushButton* dbv = window->Widget(f.IndBVBtn);
  ASSERT_EQ(TextColor(vrms), QColor(128, 0, 128));  // down, yet purple at start
  vrms->click();
  EXPECT_TRUE(vrms->isChecked());
  EXPECT_FALSE(dbv->isChecked());
  EXPECT_TRUE(f.InVrmsBtn.IsDown());
  EXPECT_EQ(TextColor(vrms), QColor(255, 0, 255));
  EXPECT_EQ(TextColor(dbv), QColor(128, 0, 128));
  dbv->click();
  dbv->click();
  EXPECT_TRUE(dbv->isChecked());
  EXPECT_FALSE(vrms->isChecked());
  EXPECT_EQ(TextColor(dbv), QColor(255, 0, 255));
}

// The wheel and the keys move the sweep time slider without a press: each
// move must reallocate the trace for the new time and restart the sweep.
TEST_F(MainWindowTest, WheelAndKeysOnTheSweepTimeSliderRestartOnANewTrace) {
  TMainForm& f = Form();
  QSlider* slider = window->Widget(f.SwGaugeBar);
  window->Widget(f.RunBtn)->click();
  Tick(30);
  struct Case {
    const char* name;
    std::function<void()> move;
  };
  const Case cases[] = {
      {"wheel up",
       [&] {
         QWheelEvent e(QPointF(10, 8), slider->mapToGlobal(QPointF(10, 8)), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(slider, &e);
       }},
      {"wheel down",
       [&] {
         QWheelEvent e(QPointF(10, 8), slider->mapToGlobal(QPointF(10, 8)), QPoint(), QPoint(0, -120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(slider, &e);
       }},
      {"key right",
       [&] {
         QKeyEvent e(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
         QApplication::sendEvent(slider, &e);
       }},
      {"page up",
       [&] {
         QKeyEvent e(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
         QApplication::sendEvent(slider, &e);
       }},
  };
  for (const Case& c : cases) {
    const int before = f.SwGaugeBar.Position;
    c.move();
    QApplication::processEvents();
    ASSERT_NE(f.SwGaugeBar.Position, before) << c.name;
    EXPECT_EQ(slider->value(), f.SwGaugeBar.Position) << c.name;
    EXPECT_EQ(LengthOf(f.Engine.TraceBuf), static_cast<size_t>(f.SwGaugeBar.Position * 20 + 1)) << c.name;
    EXPECT_TRUE(f.Engine.SweepRestart) << c.name;
    EXPECT_FALSE(f.Engine.EngineHold) << c.name;
    Tick(10);
    EXPECT_FALSE(f.Engine.SweepRestart) << c.name;
  }
}

// Presses on the sweep time slider hold the sweep; the release reallocates
// the trace for the final position and restarts it.
TEST_F(MainWindowTest, ClicksOnTheSweepTimeSliderHoldUntilTheRelease) {
  TMainForm& f = Form();
  QSlider* slider = window->Widget(f.SwGaugeBar);
  window->Widget(f.RunBtn)->click();
  Tick(30);
  const QPointF at(slider->width() - 4, slider->height() / 2);
  auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, slider->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(slider, &e);
  };
  for (bool doubleClick : {false, true}) {
    const TChBuffer before = f.Engine.TraceBuf;
    const int position = f.SwGaugeBar.Position;
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_TRUE(f.Engine.EngineHold) << doubleClick;
    EXPECT_EQ(f.Engine.TraceBuf, before) << "no new trace before the release";
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    if (doubleClick) {
      const int first = f.SwGaugeBar.Position;
      send(QEvent::MouseButtonDblClick, Qt::LeftButton);
      EXPECT_GT(f.SwGaugeBar.Position, first) << "the second press moves it again";
      EXPECT_TRUE(f.Engine.EngineHold);
      send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
    QApplication::processEvents();
    EXPECT_GT(f.SwGaugeBar.Position, position);
    EXPECT_FALSE(f.Engine.EngineHold) << doubleClick;
    EXPECT_EQ(LengthOf(f.Engine.TraceBuf), static_cast<size_t>(f.SwGaugeBar.Position * 20 + 1)) << doubleClick;
    EXPECT_EQ(slider->value(), f.SwGaugeBar.Position);
    EXPECT_TRUE(f.Engine.SweepRestart);
    Tick(5);
  }
}

// A modal box that comes up in the middle of a drag takes its release: the
// drag ends with it, and the sweep goes on.
TEST_F(MainWindowTest, AModalBoxDuringADragEndsItsHold) {
  TMainForm& f = Form();
  window->Widget(f.RunBtn)->click();
  Tick(30);
  QSlider* slider = window->Widget(f.SwGaugeBar);
  const QPointF at(slider->width() - 4, slider->height() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, slider->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(slider, &press);
  ASSERT_TRUE(f.Engine.EngineHold);
  f.GraphMouseDown(true, static_cast<int>(f.FRAScreen->PosToX(f.FRAScreen->Markers[1].Pos)),
                   f.FRAScreen->Height() - 25);  // and a start marker held as well
  {
    QDialog box(window.get());
    box.setModal(true);
    box.show();
    QApplication::processEvents();
    EXPECT_FALSE(f.Engine.EngineHold) << "both drags ended with the box";
    EXPECT_EQ(f.DragMarker, -1);
  }
  QApplication::processEvents();
  EXPECT_FALSE(f.Engine.EngineHold);
  EXPECT_TRUE(f.Engine.SweepRestart);
}

TEST_F(MainWindowTest, SlidersShareTheRoomAndLabelsCentreOverThemAtEveryWidth) {
  TMainForm& f = Form();
  QSlider* sw = window->Widget(f.SwGaugeBar);
  QSlider* sine = window->Widget(f.SineGaugeBar);
  QLabel* swLabel = nullptr;
  QLabel* outLabel = nullptr;
  for (QLabel* l : window->findChildren<QLabel*>()) {
    if (l->text().startsWith("Sweep time:")) swLabel = l;
    if (l->text().startsWith("Output:")) outLabel = l;
  }
  ASSERT_TRUE(swLabel && outLabel);
  for (int w : {640, 800, 1001, 1600}) {
    window->resize(w, 540);
    QApplication::processEvents();
    ASSERT_EQ(window->width(), w);
    const int run = w - 90 - 50 - 10;
    EXPECT_EQ(window->Widget(f.RunBtn)->x(), run) << w;
    EXPECT_EQ(sw->x(), 289) << w;
    EXPECT_EQ(sw->width(), (run - 289 - 18) / 2) << w;
    EXPECT_EQ(sine->width(), sw->width()) << w;
    EXPECT_EQ(sine->x(), run - 10 - sine->width()) << w;
    EXPECT_EQ(swLabel->x(), sw->x() + (sw->width() - swLabel->width()) / 2) << w;
    EXPECT_EQ(outLabel->x(), sine->x() + (sine->width() - outLabel->width()) / 2) << w;
    EXPECT_EQ(swLabel->width(), f.SwTimeLabel.Width);
  }
}

// Alt and a letter opens a menu, and a letter in an open menu runs its item:
// two captions with one letter in the same menu leave that letter doing
// neither. Every caption has an access key, none shared with a neighbour.
TEST_F(MainWindowTest, EveryMenuHasDistinctAccessKeys) {
  std::function<void(const QList<QAction*>&, const QString&)> check = [&](const QList<QAction*>& items,
                                                                          const QString& where) {
    std::map<QKeySequence, QString> taken;
    for (QAction* a : items) {
      if (a->isSeparator()) continue;
      const QKeySequence key = QKeySequence::mnemonic(a->text());
      EXPECT_FALSE(key.isEmpty()) << where.toStdString() << ": \"" << a->text().toStdString() << "\" has no access key";
      if (!key.isEmpty()) {
        const auto [at, fresh] = taken.emplace(key, a->text());
        EXPECT_TRUE(fresh) << where.toStdString() << ": \"" << a->text().toStdString() << "\" and \""
                           << at->second.toStdString() << "\" share " << key.toString().toStdString();
      }
      if (a->menu()) check(a->menu()->actions(), a->text());
    }
  };
  const QList<QAction*> bar = window->menuBar()->actions();
  ASSERT_EQ(bar.size(), 6);
  check(bar, "menu bar");
}

// Space is a click on Run wherever the focus is, the focused button taking
// no press of its own (Exit has the focus at start); F5 presses Single, then
// Run, and a run already on goes on to end as a single sweep.
TEST_F(MainWindowTest, SpaceAndF5PressTheRunButtonsAsClicks) {
  TMainForm& f = Form();
  ASSERT_EQ(QApplication::focusWidget(), window->ExitButton());
  Key(Qt::Key_Space);
  EXPECT_TRUE(window->isVisible()) << "Exit was not pressed";
  EXPECT_TRUE(f.RunBtn.IsDown());
  EXPECT_TRUE(window->Widget(f.RunBtn)->isChecked());
  EXPECT_EQ(window->Widget(f.RunBtn)->text(), "Demo");
  Tick(5);
  QKeyEvent held(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(" "), true);
  QApplication::sendEvent(window->ExitButton(), &held);
  EXPECT_TRUE(f.RunBtn.IsDown()) << "a key held down acts once";
  Key(Qt::Key_Space);
  EXPECT_FALSE(f.RunBtn.IsDown());
  EXPECT_TRUE(window->Action(f.SaveScr)->isEnabled()) << "the run's own rules ran";
  ASSERT_TRUE(f.AutoSweepBtn.IsDown());
  Key(Qt::Key_F5);
  EXPECT_TRUE(f.SingleSweepBtn.IsDown());
  EXPECT_FALSE(f.AutoSweepBtn.IsDown());
  EXPECT_TRUE(f.RunBtn.IsDown());
  EXPECT_TRUE(f.Engine.SweepActive);
  Key(Qt::Key_F5);
  EXPECT_TRUE(f.SingleSweepBtn.IsDown() && f.RunBtn.IsDown()) << "a second F5 stops nothing";
  for (int i = 0; i < 400 && f.RunBtn.IsDown(); ++i) Tick();
  EXPECT_FALSE(f.RunBtn.IsDown()) << "the single sweep ended";
  // With a slider focused, Space still runs once.
  window->Widget(f.SineGaugeBar)->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), window->Widget(f.SineGaugeBar));
  Key(Qt::Key_Space);
  EXPECT_TRUE(f.RunBtn.IsDown());
}

TEST_F(MainWindowTest, TheFileKeysRunTheirItemsAndTheMenusShowEveryKey) {
  TMainForm& f = Form();
  struct Case {
    QAction* action;
    QKeySequence key;
  };
  const Case cases[] = {
      {window->Action(f.SaveScr), QKeySequence("Ctrl+S")},
      {window->Action(f.Exporttrace1), QKeySequence("Ctrl+E")},
      {window->Action(f.Loadoverlay1), QKeySequence("Ctrl+O")},
      {MenuItem("&Sweep", "&Run / stop"), QKeySequence("Space")},
      {MenuItem("&Sweep", "&Single sweep"), QKeySequence("F5")},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.action, nullptr) << c.key.toString().toStdString();
    EXPECT_EQ(c.action->shortcut(), c.key) << c.action->text().toStdString();
  }
  auto shown = [&](const std::string& what) {
    return std::count_if(dialogs.shown.begin(), dialogs.shown.end(), [&](const auto& s) { return s.caption == what; });
  };
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(shown("Save"), 1);
  Key(Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(shown("Open CSV"), 1);
  Key(Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(shown("Save CSV"), 0) << "nothing to export yet: its item is disabled";
  Key(Qt::Key_F5);
  for (int i = 0; i < 400 && f.RunBtn.IsDown(); ++i) Tick();
  Tick();  // the menus follow at the refresh
  ASSERT_TRUE(window->Action(f.Exporttrace1)->isEnabled());
  Key(Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(shown("Save CSV"), 1);
  Key(Qt::Key_Space);
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(shown("Save"), 1) << "Save screen is disabled during a run";
}

// The session items of the File menu save and open through their dialogs,
// and what an opened session set reaches the widgets at once.
TEST_F(MainWindowTest, SessionItemsSaveAndOpenAndTheWidgetsFollow) {
  TMainForm& f = Form();
  QAction* save = MenuItem("&File", "Sa&ve session...");
  QAction* open = MenuItem("&File", "&Open session...");
  ASSERT_TRUE(save && open);
  EXPECT_TRUE(save->isEnabled() && open->isEnabled());
  const std::string path = std::string(::testing::TempDir()) + "/selvane_window_session_" + std::to_string(getpid());
  QSlider* slider = window->Widget(f.SwGaugeBar);
  slider->setValue(7);
  window->Widget(f.ProbeBtn)->click();
  window->Widget(f.LvlCurBtn)->click();
  dialogs.sessionSaveAs = path;
  save->trigger();
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].caption, "Save session");

  slider->setValue(50);
  window->Widget(f.ProbeBtn)->click();
  window->Widget(f.LvlCurBtn)->click();
  window->Widget(f.RunBtn)->click();
  Tick(5);
  dialogs.sessionOpen = path;
  open->trigger();
  std::remove(path.c_str());
  ASSERT_EQ(dialogs.shown.size(), 2u) << dialogs.shown.back().text;
  EXPECT_EQ(dialogs.shown[1].caption, "Open session");
  EXPECT_EQ(slider->value(), 7);
  EXPECT_EQ(f.SwGaugeBar.Position, 7);
  EXPECT_TRUE(window->Widget(f.ProbeBtn)->isChecked());
  EXPECT_TRUE(window->Widget(f.LvlCurBtn)->isChecked());
  EXPECT_FALSE(window->Widget(f.RunBtn)->isChecked()) << "the run was stopped";
  EXPECT_EQ(window->Widget(f.RunBtn)->text(), "Run");
  EXPECT_TRUE(window->Action(f.SaveScr)->isEnabled());
  bool labelShown = false;
  for (QLabel* l : window->findChildren<QLabel*>()) labelShown |= l->text() == "Sweep time:   7 s";
  EXPECT_TRUE(labelShown);
}

// A modal box or dialog has the keys: none of the window's shortcuts fire,
// there or in the window behind it.
TEST_F(MainWindowTest, NoShortcutFiresWhileAModalDialogIsOpen) {
  TMainForm& f = Form();
  QDialog box(window.get());
  box.setModal(true);
  box.show();
  QApplication::processEvents();
  for (QWidget* to :
       {static_cast<QWidget*>(&box), static_cast<QWidget*>(window.get()), static_cast<QWidget*>(nullptr)}) {
    // Without a window manager the window behind may still count as active.
    if (!to) {
      QApplication::setActiveWindow(window.get());
      to = window.get();
    }
    for (auto [key, mods] : {std::pair{Qt::Key_Space, Qt::NoModifier},
                             {Qt::Key_F5, Qt::NoModifier},
                             {Qt::Key_S, Qt::ControlModifier},
                             {Qt::Key_O, Qt::ControlModifier}}) {
      QKeyEvent press(QEvent::KeyPress, key, mods);
      QApplication::sendEvent(to, &press);
      QKeyEvent release(QEvent::KeyRelease, key, mods);
      QApplication::sendEvent(to, &release);
      QApplication::processEvents();
    }
  }
  EXPECT_FALSE(f.RunBtn.IsDown());
  EXPECT_FALSE(f.SingleSweepBtn.IsDown());
  EXPECT_TRUE(dialogs.shown.empty());
  box.hide();
  QApplication::processEvents();
  QApplication::setActiveWindow(window.get());  // no window manager does it offscreen
  window->ExitButton()->setFocus();
  Key(Qt::Key_Space);
  EXPECT_TRUE(f.RunBtn.IsDown()) << "the keys work again once it is closed";
}

// Tab reaches the sliders; the arrow and page keys then move the focused one
// through its change path (the sweep time restarts the sweep on a new trace,
// the output level updates its label); the focus shows on the slider.
TEST_F(MainWindowTest, FocusedSlidersMoveByKeysAndShowTheirFocus) {
  TMainForm& f = Form();
  QSlider* sw = window->Widget(f.SwGaugeBar);
  QSlider* sine = window->Widget(f.SineGaugeBar);
  const QImage plain = sw->grab().toImage();
  int tabs = 0;
  while (QApplication::focusWidget() != sw && tabs < 10) {
    Key(Qt::Key_Tab);
    ++tabs;
  }
  ASSERT_EQ(QApplication::focusWidget(), sw) << "Tab reaches the sweep time slider";
  EXPECT_NE(sw->grab().toImage(), plain) << "the focus is drawn";
  {
    // Plainly: a frame in the highlight colour all along the slider's edge,
    // not only the style's faint line on the groove.
    const QImage focused = sw->grab().toImage();
    const QRgb mark = sw->palette().color(QPalette::Highlight).rgb();
    auto marked = [&](int x, int y) { return (focused.pixel(x, y) & 0xFFFFFF) == (mark & 0xFFFFFF); };
    int edge = 0, all = 0;
    for (int x = 0; x < focused.width(); ++x, all += 2) edge += marked(x, 0) + marked(x, focused.height() - 1);
    for (int y = 0; y < focused.height(); ++y, all += 2) edge += marked(0, y) + marked(focused.width() - 1, y);
    EXPECT_GT(edge, all * 9 / 10) << edge << " of " << all << " edge pixels in the highlight colour";
  }
  window->Widget(f.RunBtn)->click();
  Tick(30);
  Key(Qt::Key_Right);
  EXPECT_EQ(f.SwGaugeBar.Position, 11);
  EXPECT_EQ(f.SwTimeLabel.Caption, "Sweep time:  11 s");
  EXPECT_EQ(LengthOf(f.Engine.TraceBuf), static_cast<size_t>(11 * 20 + 1));
  EXPECT_TRUE(f.Engine.SweepRestart);
  EXPECT_FALSE(f.Engine.EngineHold);
  Key(Qt::Key_PageUp);
  EXPECT_EQ(f.SwGaugeBar.Position, 21);
  Key(Qt::Key_Left);
  EXPECT_EQ(f.SwGaugeBar.Position, 20);
  sine->setFocus(Qt::TabFocusReason);
  const int level = f.SineGaugeBar.Position;
  const std::string caption = f.OutLevelLabel.Caption;
  Key(Qt::Key_PageDown);
  EXPECT_EQ(f.SineGaugeBar.Position, level - 10);
  EXPECT_NE(f.OutLevelLabel.Caption, caption);
  EXPECT_TRUE(f.Engine.OutLevelChanged);
  Key(Qt::Key_Up);
  EXPECT_EQ(f.SineGaugeBar.Position, level - 9);
  EXPECT_EQ(sine->value(), f.SineGaugeBar.Position);
}

TEST_F(MainWindowTest, LabelCaptionsReachTheirWidgets) {
  TMainForm& f = Form();
  auto shown = [&](const std::string& text) {
    for (QLabel* l : window->findChildren<QLabel*>())
      if (l->text().toStdString() == text) return true;
    return false;
  };
  for (TControl* l : {&f.SweepRangeLabel, &f.SweepModeLabel, &f.SweepLabel, &f.InputLabel, &f.FreqCompLabel,
                      &f.OverlayLabel, &f.CursorsLabel, &f.SwTimeLabel, &f.OutLevelLabel})
    EXPECT_TRUE(shown(l->Caption)) << l->Caption;
  EXPECT_TRUE(shown("Sweep time:  10 s"));
  EXPECT_TRUE(shown("Output: 1.00 Vrms"));
  window->Widget(f.SwGaugeBar)->setValue(25);
  window->Widget(f.SineGaugeBar)->setValue(255);
  QApplication::processEvents();
  EXPECT_TRUE(shown("Sweep time:  25 s"));
  EXPECT_TRUE(shown("Output: 1.80 Vrms"));
}

TEST_F(MainWindowTest, ReadoutShowsTheDemoLevelOnlyWhileRunIsDown) {
  QPushButton* run = window->Widget(Form().RunBtn);
  EXPECT_EQ(window->Readout()->text(), "");
  run->click();
  Tick(2);
  EXPECT_FALSE(window->Readout()->text().isEmpty());
  run->click();
  Tick();
  EXPECT_EQ(window->Readout()->text(), "") << "no meter and Run up: no reading to show";
}

TEST_F(MainWindowTest, LiveChannelHiddenUntilTheFirstRun) {
  TChannel& live = Form().FRAScreen->Channels[0];
  EXPECT_FALSE(live.Visible);
  Tick(5);
  EXPECT_FALSE(live.Visible);
  window->Widget(Form().RunBtn)->click();
  EXPECT_TRUE(live.Visible);
  EXPECT_EQ(live.Data, Form().Engine.TraceBuf);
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

namespace selvane {
namespace {

// The references menu lists the form's references as they are when it
// opens, and its items act on them.
TEST_F(MainWindowTest, TheReferencesMenuShowsHidesSubtractsAndRemoves) {
  QMenu* menu = nullptr;
  for (QAction* m : window->menuBar()->actions())
    if (m->text() == "&References") menu = m->menu();
  ASSERT_NE(menu, nullptr);
  auto open = [&] {
    emit menu->aboutToShow();
    return menu->actions();
  };
  ASSERT_EQ(open().size(), 1);
  EXPECT_FALSE(menu->actions()[0]->isEnabled());  // none yet: says how to add one

  TReferenceTraces& refs = Form().FRAScreen->References;
  Form().AddReference("R&D.csv", NewChBuffer(3, 0), {0.1, 0.5, 3, 0});
  Form().AddReference("12:00:00", NewChBuffer(3, -100000), {0.1, 0.5, 3, 0});
  auto sub = [&](int i) -> QMenu* {
    const QList<QAction*> items = open();
    return i < items.size() ? items[i]->menu() : nullptr;
  };
  auto itemOf = [](QMenu* m, const QString& text) -> QAction* {
    for (QAction* a : m ? m->actions() : QList<QAction*>{})
      if (a->text() == text) return a;
    return nullptr;
  };
  ASSERT_NE(sub(0), nullptr);
  EXPECT_EQ(sub(0)->title(), "&1 R&&D.csv");
  EXPECT_EQ(sub(1)->title(), "&2 12:00:00");
  QAction* shown = itemOf(sub(1), "&Shown");
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isChecked());
  shown->trigger();
  EXPECT_FALSE(refs[1].Visible);
  EXPECT_FALSE(itemOf(sub(1), "&Shown")->isChecked());

  QAction* off = itemOf(menu, "Difference view &off");
  ASSERT_NE(off, nullptr);
  EXPECT_FALSE(off->isEnabled());
  itemOf(sub(0), "&Difference: live minus this")->trigger();
  EXPECT_EQ(refs.Difference(), 0u);
  EXPECT_TRUE(itemOf(sub(0), "&Difference: live minus this")->isChecked());
  itemOf(menu, "Difference view &off")->trigger();
  EXPECT_EQ(refs.Difference(), std::nullopt);

  itemOf(sub(0), "&Remove")->trigger();
  ASSERT_EQ(refs.Size(), 1u);
  EXPECT_EQ(refs[0].Name, "12:00:00");
  open();
  itemOf(menu, "Remove &all")->trigger();
  EXPECT_EQ(refs.Size(), 0u);
}

}  // namespace
}  // namespace selvane
