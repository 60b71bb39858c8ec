// SPDX-License-Identifier: GPL-3.0-or-later
// The reference traces' legend: a box in the plot's bottom right corner, one
// row per reference (a line in its colour and its name; a hidden one's name
// in grey), the overlay's row while it is shown, and in the difference view
// the one row that names it. Never wider than a third of the plot nor higher
// than half of it: names are shortened in the middle and rows that do not
// fit are counted in a last row ("+3 more"); a plot too small for one row
// gets no legend. Recorded with the frame's other calls before the traces,
// which pass over it. Window thread.
#include <QFontMetrics>
#include <algorithm>
#include <vector>

#include "qtgui/fra_render.h"

namespace selvane {

namespace {

constexpr TColor kLegendFrame = 0xA4A0A0;  // the plot border's grey
constexpr TColor kHiddenName = 0x909090;
constexpr int kSample = 14;  // length of a row's line
constexpr int kPad = 4;

QString Name(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

void TFRABitmap::DrawLegend(TGraphCanvas& c) {
  struct TRow {
    QString text;
    TColor color;
    bool line;
  };
  std::vector<TRow> rows;
  const TReferenceTraces& refs = s_.References;
  if (const std::optional<size_t> k = s_.References.Difference()) {
    rows.push_back({"Live - " + Name(refs[*k].Name), s_.Difference.Color, true});
  } else {
    if (refs.Size() == 0) return;  // the picture without references stays as it was
    const TChannel& overlay = s_.Channels[kOverlayChannel];
    if (overlay.Visible && LengthOf(overlay.Data) >= 2) rows.push_back({"Overlay", overlay.Color, true});
    for (const TReferenceTrace& r : refs.Items())
      rows.push_back({Name(r.Name), r.Visible ? r.Color : kHiddenName, r.Visible});
  }
  const int rowH = c.FontHeight();
  const int textRoom = s_.PlotWidth / 3 - 4 * kPad - kSample;
  const int fit = (s_.PlotHeight / 2 - 2 * kPad) / std::max(rowH, 1);
  if (textRoom < c.TextWidth("+8 more") || fit < 1) return;
  if (rows.size() > static_cast<size_t>(fit)) {
    const size_t more = rows.size() - static_cast<size_t>(fit) + 1;
    rows.resize(static_cast<size_t>(fit) - 1);
    rows.push_back({"+" + QString::number(more) + " more", kHiddenName, false});
  }
  const QFontMetrics metrics(font_);
  int textW = 0;
  for (TRow& r : rows) {
    r.text = metrics.elidedText(r.text, Qt::ElideMiddle, textRoom);
    textW = std::max(textW, c.TextWidth(r.text));
  }
  const int right = s_.PlotRight + 1 - kPad, bottom = s_.PlotBottom - kPad;
  const int left = right - (3 * kPad + kSample + textW);
  const int top = bottom - (2 * kPad + static_cast<int>(rows.size()) * rowH);
  c.FillRect(left, top, right, bottom, s_.BackColor);
  c.FrameRect(left, top, right, bottom, kLegendFrame);
  for (size_t i = 0; i < rows.size(); ++i) {
    const TRow& r = rows[i];
    const int y = top + kPad + static_cast<int>(i) * rowH;
    if (r.line) {
      c.HLine(left + kPad, left + kPad + kSample, y + rowH / 2, r.color);
      c.HLine(left + kPad, left + kPad + kSample, y + rowH / 2 + 1, r.color);
    }
    c.TextOut(left + 2 * kPad + kSample, y, r.text, r.color, s_.BackColor);
  }
}

}  // namespace selvane
