// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/graph_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

namespace selvane {

TGraphView::TGraphView(TFRABitmap& bitmap, QWidget* parent) : QWidget(parent), bitmap_(bitmap) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

void TGraphView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QImage& img = bitmap_.Bitmap();
  // Only what was asked for: a refresh asks for the parts that changed.
  for (const QRect& r : event->region()) {
    const QRect part = r & img.rect();
    if (!part.isEmpty()) p.drawImage(part.topLeft(), img, part);  // straight from the picture, no copy
  }
  const QColor navy(0, 0, 128);
  if (width() > img.width()) p.fillRect(img.width(), 0, width() - img.width(), height(), navy);
  if (height() > img.height()) p.fillRect(0, img.height(), img.width(), height() - img.height(), navy);
}

void TGraphView::RefreshChanged() {
  bitmap_.RenderScreen();
  // One rectangle around the changes: each separate rectangle is a paint and
  // a transfer to the display of its own, which costs more than the pixels
  // between them.
  QRect all;
  for (const TClipBox& b : bitmap_.Changed()) all |= QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom));
  if (!all.isEmpty()) update(all);
}

void TGraphView::resizeEvent(QResizeEvent* event) {
  bitmap_.ResizeScreen(event->size().width(), event->size().height());
  QWidget::resizeEvent(event);
}

void TGraphView::mousePressEvent(QMouseEvent* event) {
  const QPoint pt = event->position().toPoint();
  if (onPress) onPress(event->button() == Qt::LeftButton, pt.x(), pt.y());
}

void TGraphView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pt = event->position().toPoint();
  if (onMove) setCursor(onMove(pt.x(), pt.y()));
}

void TGraphView::mouseReleaseEvent(QMouseEvent*) {
  if (onRelease) onRelease();
}

}  // namespace selvane
