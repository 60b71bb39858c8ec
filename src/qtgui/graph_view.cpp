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

bool TGraphView::FollowPixelRatio() {
  const double ratio = devicePixelRatioF();
  if (ratio == bitmap_.PixelRatio()) return false;
  bitmap_.SetPixelRatio(ratio);
  return true;
}

void TGraphView::paintEvent(QPaintEvent* event) {
  if (FollowPixelRatio()) bitmap_.RenderScreen();
  QPainter p(this);
  const QImage& img = bitmap_.Screen();
  const double ratio = bitmap_.PixelRatio();
  // Only what was asked for: a refresh asks for the parts that changed. Each
  // part is taken in whole device pixels, on the same edges the picture was
  // drawn with, and lands on the same device pixels: copied, never scaled.
  for (const QRect& r : event->region()) {
    const int64_t left = TGraphCanvas::DeviceEdge(r.left(), ratio), top = TGraphCanvas::DeviceEdge(r.top(), ratio);
    const QRect part = QRect(QPoint(static_cast<int>(left), static_cast<int>(top)),
                             QPoint(static_cast<int>(TGraphCanvas::DeviceEdge(r.right() + 1, ratio)) - 1,
                                    static_cast<int>(TGraphCanvas::DeviceEdge(r.bottom() + 1, ratio)) - 1)) &
                       img.rect();
    if (part.isEmpty()) continue;
    p.drawImage(QRectF(part.left() / ratio, part.top() / ratio, part.width() / ratio, part.height() / ratio), img,
                QRectF(part));  // straight from the picture, no copy
  }
  const QColor navy(0, 0, 128);
  const QSize shown = bitmap_.Size();
  if (width() > shown.width()) p.fillRect(shown.width(), 0, width() - shown.width(), height(), navy);
  if (height() > shown.height()) p.fillRect(0, shown.height(), shown.width(), height() - shown.height(), navy);
}

void TGraphView::RefreshChanged() {
  if (FollowPixelRatio()) update();
  bitmap_.RenderScreen();
  // One rectangle around the changes: each separate rectangle is a paint and
  // a transfer to the display of its own, which costs more than the pixels
  // between them.
  QRect all;
  for (const TClipBox& b : bitmap_.Changed()) all |= QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom));
  if (!all.isEmpty()) update(all);
}

void TGraphView::resizeEvent(QResizeEvent* event) {
  FollowPixelRatio();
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
