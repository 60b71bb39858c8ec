#include "qtgui/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace selvane {

QPixmap AppIconPixmap(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = size;
  p.setBrush(QColor(0, 0, 128));
  p.setPen(QPen(QColor(192, 192, 192), s / 32));
  p.drawRoundedRect(QRectF(s * 0.03, s * 0.03, s * 0.94, s * 0.94), s * 0.12, s * 0.12);
  p.setPen(QPen(QColor(112, 112, 112), s / 64));
  for (int i = 1; i < 4; ++i) {
    p.drawLine(QPointF(s * 0.1, s * i / 4), QPointF(s * 0.9, s * i / 4));
    p.drawLine(QPointF(s * i / 4, s * 0.1), QPointF(s * i / 4, s * 0.9));
  }
  // The analyzer's own Demo: a resonance, +30 dB at the middle.
  QPainterPath curve;
  for (int k = 0; k <= 64; ++k) {
    const double b = std::pow(10.0, (k - 32) / 16.0);
    const double db = 20 * std::log10(b / std::sqrt(1 - 1.99 * b * b + b * b * b * b));
    const QPointF pt(s * (0.1 + 0.8 * k / 64), s * (0.5 - db / 80));
    if (k == 0) curve.moveTo(pt); else curve.lineTo(pt);
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0, 255, 255), s / 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(curve);
  return pm;
}

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(AppIconPixmap(size));
  return icon;
}

}  // namespace selvane
