// SPDX-License-Identifier: GPL-3.0-or-later
// The graph control: shows the graph's picture unscaled at its top-left on a
// navy background, re-renders it at every resize and hands the pointer on in
// picture pixels. One picture pixel is one device-independent pixel, so on a
// high-DPI screen Qt doubles pixels instead of blurring them. Window thread.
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
  TFRABitmap& bitmap_;
};

}  // namespace selvane
