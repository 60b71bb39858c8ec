// SPDX-License-Identifier: GPL-3.0-or-later
// The HID glue of the window: the first rescan waits for the message loop,
// later ones follow the bus's notices from any thread, and the window shows
// what the discovery handlers changed.
#include "qtgui/qt_hid_watch.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <thread>

#include <gtest/gtest.h>

#include "qtgui/main_window.h"
#include "support/bounded_wait.h"
#include "support/discovery_fixture.h"

namespace selvane {
namespace {

using test::TDiscoveryFixture;

TEST(QtHidWatch, ClaimsOnceTheLoopRunsAndFollowsNoticesFromAnyThread) {
  test::TRecordingDialogs quiet;
  ReadConfigText("", quiet);
  test::TRecordingDialogs dialogs;
  test::TManualTimer timer;
  sim::TVirtualBus bus;
  auto gen = std::make_shared<test::TWordRecorder>();
  auto met = std::make_shared<test::TCountingMeter>();
  bus.Plug(TDiscoveryFixture::Info("Selgen"), gen);
  THidController ctl(bus);
  TMainWindow window(dialogs, &timer);
  TMainForm& f = window.Form();
  f.AttachSelvaneCtl(&ctl);
  QPushButton* run = window.Widget(f.RunBtn);
  {
    TQtHidWatch watch(
        ctl, [&window] { window.SyncFromModel(); },
        [&bus](std::function<void()> onChange) { bus.SetChangeCallback(std::move(onChange)); });
    EXPECT_EQ(ctl.Count(), 0);  // devices present at start arrive after the loop has begun
    QApplication::processEvents();
    ASSERT_EQ(ctl.Count(), 1);
    EXPECT_TRUE(f.Engine.Selgen.Present());
    EXPECT_EQ(run->palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::black));
    EXPECT_FALSE(window.Action(f.UtilitiesMenu)->isEnabled());

    std::thread([&] { bus.Plug(TDiscoveryFixture::Info("Selmet"), met); }).join();
    QApplication::processEvents();
    EXPECT_TRUE(f.Engine.Selmet.Present());
    // Its records are read on their own thread; their end comes as a post.
    ASSERT_TRUE(test::WaitUntil([&] {
      QApplication::processEvents();
      return !f.MeterCal().Transferring();
    }));
    EXPECT_EQ(met->loads, 1);
    EXPECT_TRUE(window.Action(f.UtilitiesMenu)->isEnabled());
    run->click();
    EXPECT_EQ(run->text(), "Run");  // both claimed: no longer "Demo"
    run->click();
  }
  // The watch has gone: a later change reaches nobody.
  bus.Plug(TDiscoveryFixture::Info("Selgen"), std::make_shared<test::TWordRecorder>());
  QApplication::processEvents();
  EXPECT_EQ(ctl.Count(), 2);
  EXPECT_TRUE(dialogs.shown.empty());
  f.AttachSelvaneCtl(nullptr);
}

}  // namespace
}  // namespace selvane
