// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace selvane {

namespace {

// The drawing in units of the icon's side, shared by the painted icon and
// the SVG text, so the two cannot drift apart.
constexpr double kFrameInset = 0.03;
// With the inset of 0.03 the frame ends at 0.97, which leaves the same margin on all four sides.
constexpr double kFrameSide = 0.94;
constexpr double kFrameRadius = 0.12;
// Half the pen, about 0.016, falls outside the frame's edge and still fits in the margin of 0.03.
constexpr double kFramePen = 1.0 / 32;
constexpr double kGridPen = 1.0 / 64;
constexpr double kGridFrom = 0.1, kGridTo = 0.9;
constexpr double kCurvePen = 1.0 / 14;
constexpr int kCurveSegments = 64;
const QColor kNavy(0, 0, 128);
const QColor kSilver(192, 192, 192);
const QColor kGrey(112, 112, 112);
const QColor kAqua(0, 255, 255);

// The analyzer's own Demo: a resonance, +20 dB at the middle, falling to the
// bottom edge at both ends (cut off there by the frame).
QPointF CurvePoint(int k) {
  // k from 0 to 64 gives b from 0.01 to 100 in even logarithmic steps, with b = 1 at k = 32.
  const double b = std::pow(10.0, (k - kCurveSegments / 2) / 16.0);
  // At b = 1 the root is sqrt(0.01) = 0.1, so the ratio is 10 and db is 20. The term under the
  // root stays positive for every b, as 1.99 is below 2.
  const double db = 20 * std::log10(b / std::sqrt(1 - 1.99 * b * b + b * b * b * b));
  // 80 dB span the icon's height with y growing downwards: 20 dB lands at 0.25, on the top grid
  // line, and about -40 dB at the ends lands near 1.0, below the frame.
  return {kGridFrom + (kGridTo - kGridFrom) * k / kCurveSegments, 0.5 - db / 80};
}

QRectF FrameRect(double s) { return {s * kFrameInset, s * kFrameInset, s * kFrameSide, s * kFrameSide}; }

// QString::number ignores the locale and writes a decimal point, as SVG needs.
QString Num(double v) { return QString::number(v, 'f', 2); }

}  // namespace

QImage AppIconImage(int size) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels; without this the margin and the corners outside the frame
  // would show them.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // As a double it keeps fractions: at size 49 the first grid line lies at 12.25.
  const double s = size;
  QPainterPath frame;
  frame.addRoundedRect(FrameRect(s), s * kFrameRadius, s * kFrameRadius);
  p.fillPath(frame, kNavy);
  p.setPen(QPen(kGrey, s * kGridPen));
  for (int i = 1; i < 4; ++i) {
    p.drawLine(QPointF(s * kGridFrom, s * i / 4), QPointF(s * kGridTo, s * i / 4));
    p.drawLine(QPointF(s * i / 4, s * kGridFrom), QPointF(s * i / 4, s * kGridTo));
  }
  QPainterPath curve;
  curve.moveTo(CurvePoint(0) * s);
  for (int k = 1; k <= kCurveSegments; ++k) curve.lineTo(CurvePoint(k) * s);
  p.setClipPath(frame);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kAqua, s * kCurvePen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(curve);
  // The outline needs the clip off, or the outer half of its stroke would be lost. Drawn last, it
  // also covers the curve's cut ends.
  p.setClipping(false);
  p.setPen(QPen(kSilver, s * kFramePen));
  p.drawPath(frame);
  return img;
}

QPixmap AppIconPixmap(int size) { return QPixmap::fromImage(AppIconImage(size)); }

QIcon AppIcon() {
  QIcon icon;
  for (int size : kAppIconSizes) icon.addPixmap(AppIconPixmap(size));
  return icon;
}

// Builds the same picture as AppIconImage for a side of 256, in the same order, since later SVG
// elements cover earlier ones.
QString AppIconSvg() {
  const double s = 256;
  const QRectF r = FrameRect(s);
  const QString frame = QString("x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" ry=\"%5\"")
                            .arg(Num(r.x()), Num(r.y()), Num(r.width()), Num(r.height()), Num(s * kFrameRadius));
  QString grid;
  for (int i = 1; i < 4; ++i) {
    // For i = 1 this adds " M25.60 64.00H230.40 M64.00 25.60V230.40", one horizontal and one
    // vertical line.
    grid += QString(" M%1 %2H%3 M%2 %1V%3").arg(Num(s * kGridFrom), Num(s * i / 4), Num(s * kGridTo));
  }
  QString points;
  for (int k = 0; k <= kCurveSegments; ++k) {
    const QPointF pt = CurvePoint(k) * s;
    points += QString(k == 0 ? "%1,%2" : " %1,%2").arg(Num(pt.x()), Num(pt.y()));
  }
  auto rgb = [](const QColor& c) { return c.name(QColor::HexRgb); };
  QString svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
  // The id must match the url(#inside) of the polyline below, which does the work of setClipPath.
  svg += "  <defs><clipPath id=\"inside\"><rect " + frame + "/></clipPath></defs>\n";
  svg += "  <rect " + frame + " fill=\"" + rgb(kNavy) + "\"/>\n";
  svg += "  <path d=\"" + grid.trimmed() + "\" stroke=\"" + rgb(kGrey) + "\" stroke-width=\"" + Num(s * kGridPen) +
         "\" fill=\"none\"/>\n";
  svg += "  <polyline clip-path=\"url(#inside)\" points=\"" + points + "\" fill=\"none\" stroke=\"" + rgb(kAqua) +
         "\" stroke-width=\"" + Num(s * kCurvePen) + "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n";
  svg += "  <rect " + frame + " fill=\"none\" stroke=\"" + rgb(kSilver) + "\" stroke-width=\"" + Num(s * kFramePen) +
         "\"/>\n";
  svg += "</svg>\n";
  return svg;
}

}  // namespace selvane
