/*
 * Paints a widget from the image its bitmap keeps and passes each new widget size on to that
 * bitmap.
 */
#include "graph/graph_view.h"

#include <QPainter>
#include <QResizeEvent>

namespace selvane {

TGraphView::TGraphView(TFRABitmap& bitmap, QWidget* parent) : QWidget(parent), bitmap_(bitmap) {
  // paintEvent covers the whole widget itself, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGraphView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QImage& img = bitmap_.Bitmap();
  // One picture pixel per device-independent pixel, straight from the image.
  p.drawImage(0, 0, img);
  // The strips right of and below the image; neither overlaps it.
  p.fillRect(img.width(), 0, width() - img.width(), height(), QColor(0, 0, 128));
  p.fillRect(0, img.height(), img.width(), height() - img.height(), QColor(0, 0, 128));
}

void TGraphView::resizeEvent(QResizeEvent* event) {
  bitmap_.ResizeScreen(event->size().width(), event->size().height());
  QWidget::resizeEvent(event);
}

}  // namespace selvane
