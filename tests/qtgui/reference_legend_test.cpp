// SPDX-License-Identifier: GPL-3.0-or-later
// Reference traces on the picture: drawn in their colours, listed in a
// legend that stays inside its corner of the plot at any size, and replaced
// by the difference alone in the difference view.
#include <QImage>
#include <QRect>
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "graph/trace_points.h"
#include "qtgui/render_fixture.h"
#include "support/trace_span.h"

namespace selvane {
namespace {

constexpr QRgb kLegendFrameRgb = qRgb(0xA0, 0xA0, 0xA4);  // the plot border's grey
constexpr QRgb kHiddenRgb = qRgb(0x90, 0x90, 0x90);       // a hidden reference's name

QRgb Rgb(TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

class ReferenceLegendTest : public RenderTest {
 protected:
  // A flat reference of 201 points at `db` over 100 Hz .. 100 kHz.
  void AddFlat(const std::string& name, double db) {
    screen.References.Add({name, kAutoColor, true, NewChBuffer(201, RoundInt(db * 100000)),
                           test::SpanHz(100, 100000, 201)});
  }
  // The box of the plot's pixels of `color` (the border's grey lies only
  // outside the plot, so inside it that grey is the legend's frame).
  QRect BoxOf(const QImage& img, QRgb color) const {
    QRect box;
    for (int y = screen.PlotTop; y <= screen.PlotBottom; ++y)
      for (int x = screen.PlotLeft; x <= screen.PlotRight + 1; ++x)
        if (img.pixel(x, y) == color) box |= QRect(x, y, 1, 1);
    return box;
  }
  // The lowest row of the legend whose line, left of the names, is in
  // `color`; -1 where it has none.
  static int SampleRow(const QImage& img, const QRect& legend, QRgb color) {
    int row = -1;
    for (int y = legend.top() + 1; y < legend.bottom(); ++y)
      if (!ColumnsOf(img, color, y, legend.left() + 1, legend.left() + 18).empty()) row = y;
    return row;
  }
  // Anything drawn in the legend below row y's line and its name.
  static bool DrawnBelow(const QImage& img, const QRect& legend, int y) {
    for (int row = y + 8; row < legend.bottom(); ++row)
      for (int x = legend.left() + 1; x < legend.right(); ++x)
        if (img.pixel(x, row) != kNavyRgb) return true;
    return false;
  }
};

TEST_F(ReferenceLegendTest, EachReferenceInItsColourHiddenOnesOnlyNamedInGrey) {
  AddFlat("first.csv", -20);
  AddFlat("12:00:00", -40);
  screen.References.SetVisible(1, false);
  const QImage& img = Render();
  const QRect legend = BoxOf(img, kLegendFrameRgb);
  ASSERT_FALSE(legend.isEmpty());
  const QRgb shown = Rgb(screen.References[0].Color), hidden = Rgb(screen.References[1].Color);
  // The shown one's trace at its level, across 100 Hz .. 100 kHz, and its row in the legend.
  const int y = screen.LevelToY(-2000000);
  const int x = screen.FreqToX(false, 1000);
  EXPECT_EQ(img.pixel(x, y), shown);
  const int row = SampleRow(img, legend, shown);
  EXPECT_GT(row, legend.top());
  // The hidden one: nowhere in its colour, only its name (in grey) on the
  // legend's next row.
  EXPECT_EQ(CountInPlot(img, hidden), 0);
  EXPECT_TRUE(DrawnBelow(img, legend, row));
  EXPECT_TRUE(BoxOf(img, kHiddenRgb).isEmpty() || legend.contains(BoxOf(img, kHiddenRgb)));
}

TEST_F(ReferenceLegendTest, StaysInAThirdOfTheWidthAndHalfTheHeightAtAnySize) {
  for (int i = 0; i < 8; ++i)
    AddFlat("a reference with a long file name, number " + std::to_string(i) + ".csv", -10.0 * i);
  const struct {
    int w, h;
    int colours;  // references whose rows fit; the rest counted in the last row
  } sizes[] = {{1200, 800, 8}, {709, 369, 8}, {560, 300, 6}, {400, 200, 2}};
  for (const auto& c : sizes) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    const QImage& img = Render(c.w, c.h);
    const QRect legend = BoxOf(img, kLegendFrameRgb);
    ASSERT_FALSE(legend.isEmpty());
    EXPECT_LE(legend.width(), screen.PlotWidth / 3);
    EXPECT_LE(legend.height(), screen.PlotHeight / 2);
    EXPECT_LE(legend.right(), screen.PlotRight + 1);
    EXPECT_LE(legend.bottom(), screen.PlotBottom);
    // Rows in the colours of the oldest references that fit, then the row
    // that counts the others.
    int rows = 0, last = -1;
    for (const TReferenceTrace& r : screen.References.Items()) {
      const int y = SampleRow(img, legend, Rgb(r.Color));
      rows += y >= 0;
      last = std::max(last, y);
    }
    EXPECT_EQ(rows, c.colours);
    EXPECT_EQ(DrawnBelow(img, legend, last), c.colours < 8) << "the \"+N more\" row";
  }
  // A plot too small for one row gets none.
  const QImage& tiny = Render(140, 110);
  EXPECT_TRUE(BoxOf(tiny, kLegendFrameRgb).isEmpty());
}

TEST_F(ReferenceLegendTest, TheDifferenceViewDrawsTheDifferenceAlone) {
  AddFlat("flat -40", -40);
  AddFlat("other", -60);
  Fill(0, 401, 401, [](int) { return -3000000; });
  Fill(1, 401, 401, [](int) { return -5000000; });
  TChannel& live = screen.Channels[0];
  SetSpan(live, test::SpanHz(1000, 10000, 401), 401);
  SetSpan(screen.Channels[1], test::SpanHz(1000, 10000, 401), 401);
  screen.References.SetDifference(0);
  const QImage& img = Render();
  // -30 dB less -40 dB: +10 dB, over the live trace's range alone.
  const int y = screen.LevelToY(1000000);
  const std::vector<int> cols = ColumnsOf(img, kAquaRgb, y, screen.PlotLeft, screen.PlotRight + 1);
  ASSERT_FALSE(cols.empty());
  EXPECT_NEAR(cols.front(), screen.FreqToX(false, 1000), 1);
  EXPECT_NEAR(cols.back(), screen.FreqToX(false, 10000), 1);
  EXPECT_TRUE(ColumnsOf(img, kAquaRgb, screen.LevelToY(-3000000), screen.PlotLeft, screen.PlotRight - 100).empty());
  EXPECT_EQ(CountInPlot(img, kFuchsiaRgb), 0);
  for (const TReferenceTrace& r : screen.References.Items()) EXPECT_EQ(CountInPlot(img, Rgb(r.Color)), 0);
  EXPECT_EQ(screen.TraceMax, 1000000);  // what Zoom fit fits
  // A reference beside the live trace's range: no difference, and nothing
  // left for Zoom fit of the live trace drawn before.
  screen.References.SetDifference(std::nullopt);
  Render();
  EXPECT_EQ(screen.TraceMax, -3000000);
  screen.References.Add({"beside", kAutoColor, true, NewChBuffer(3, 0), test::SpanHz(20000, 50000, 3)});
  screen.References.SetDifference(2);
  const QImage& none = Render();
  EXPECT_TRUE(BoxOf(none, kLegendFrameRgb).contains(BoxOf(none, kAquaRgb)));  // its legend row alone
  EXPECT_EQ(screen.TraceMax, -0x7FFFFFFF);
}

}  // namespace
}  // namespace selvane
