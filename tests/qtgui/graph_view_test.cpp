// SPDX-License-Identifier: GPL-3.0-or-later
// The graph control repaints only what a refresh changed: nothing while
// nothing changes, and the changed boxes, no more, when something does. It
// shows the picture at the screen's device pixels, one to one (ctest runs
// these at the scale factors 1, 1.5 and 2).
#include "qtgui/graph_view.h"

#include <QApplication>
#include <QPaintEvent>
#include <memory>

#include <gtest/gtest.h>

namespace selvane {
namespace {

// Records the regions of the paint events a widget receives.
class PaintLog : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(e)->region());
    return false;
  }
  std::vector<QRegion> regions;
};

class GraphViewTest : public ::testing::Test {
 protected:
  GraphViewTest() : bitmap(screen), view(std::make_unique<TGraphView>(bitmap)) {
    bitmap.SetFont(GraphLabelFont());
    view->resize(709, 369);
    view->show();
    QApplication::processEvents();
    view->installEventFilter(&log);
  }
  // A refresh as the window runs it, then whatever painting it asked for.
  void Refresh() {
    log.regions.clear();
    view->RefreshChanged();
    QApplication::processEvents();
  }
  TFRAScreen screen;
  TFRABitmap bitmap;
  std::unique_ptr<TGraphView> view;
  PaintLog log;
};

TEST_F(GraphViewTest, IdleRefreshesPaintNothing) {
  Refresh();  // whatever the first show left to do
  for (int i = 0; i < 5; ++i) {
    Refresh();
    EXPECT_TRUE(log.regions.empty()) << "refresh " << i;
  }
}

TEST_F(GraphViewTest, AChangePaintsAroundItOnly) {
  Refresh();
  screen.MoveMarkerPos(0, 0.05);  // the generator marker and its text move
  Refresh();
  ASSERT_EQ(log.regions.size(), 1u);
  QRect changed;
  for (const TClipBox& b : bitmap.Changed()) changed |= QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom));
  EXPECT_FALSE(changed.isEmpty());
  EXPECT_TRUE(changed.contains(log.regions[0].boundingRect()));
  // ... and every changed box is repainted, or the screen keeps a stale part.
  for (const TClipBox& b : bitmap.Changed()) {
    const QRect box(b.left, b.top, b.right - b.left, b.bottom - b.top);
    EXPECT_TRUE(log.regions[0].contains(box.intersected(view->rect())))
        << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
  }
  // The band's strip, not the picture.
  EXPECT_LT(log.regions[0].boundingRect().height(), 60);
}

// The picture follows the widget's pixel ratio and lands on the device
// pixels unscaled: the widget shows exactly the device picture, after a
// partial repaint too.
TEST_F(GraphViewTest, ShowsTheDevicePixelsOneToOne) {
  Refresh();
  screen.MoveMarkerPos(0, 0.05);
  Refresh();
  const double ratio = view->devicePixelRatioF();
  if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))  // the run is at the ratio it is meant for
    EXPECT_EQ(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
  EXPECT_EQ(bitmap.PixelRatio(), ratio);
  const QImage& want = bitmap.Screen();
  EXPECT_EQ(want.width(), TGraphCanvas::DeviceEdge(view->width(), ratio));
  const QImage got = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_GE(got.width(), want.width());
  ASSERT_GE(got.height(), want.height());
  int wrong = 0;
  for (int y = 0; y < want.height(); ++y)
    for (int x = 0; x < want.width(); ++x) wrong += got.pixel(x, y) != want.pixel(x, y);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace selvane
