// SPDX-License-Identifier: GPL-3.0-or-later
// The graph control: shows the graph's picture unscaled at its top-left on a
// navy background, re-renders it at every resize and hands the pointer on in
// logical pixels. The picture is drawn at the screen's own pixels (its
// device pixel ratio, read at every resize and paint, so a move to another
// screen follows), and copied one to one onto them. Window thread.
#pragma once

#include <QWidget>
#include <functional>

#include "qtgui/fra_render.h"

namespace selvane {

class TGraphView : public QWidget {
  Q_OBJECT
 public:
  TGraphView(TFRABitmap& bitmap, QWidget* parent = nullptr);

  // Renders the picture and repaints the parts of it that changed, if any.
  void RefreshChanged();

  std::function<void(bool left, int x, int y)> onPress;
  // Returns the pointer shape to show.
  std::function<Qt::CursorShape(int x, int y)> onMove;
  std::function<void()> onRelease;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Gives the picture the widget's pixel ratio; true when it changed.
  bool FollowPixelRatio();

  TFRABitmap& bitmap_;
};

}  // namespace selvane
