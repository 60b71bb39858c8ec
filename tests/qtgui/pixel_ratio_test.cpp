// SPDX-License-Identifier: GPL-3.0-or-later
// The graph at a device pixel ratio above 1: the screen's picture holds the
// device pixels, each taking the colour of the logical pixel it belongs to
// (no gap, no seam, at fractional ratios too), texts, glyphs and the trace
// drawn at the device resolution, redrawn in pieces as drawn whole; and the
// logical picture, the one saved, is the same as at ratio 1.
#include <unistd.h>

#include <QFile>
#include <filesystem>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "qtgui/picture_export.h"
#include "qtgui/render_fixture.h"
#include "support/recording_dialogs.h"
#include "support/trace_span.h"

namespace selvane {
namespace {

constexpr double kRatios[] = {1.25, 1.5, 2};

class PixelRatioTest : public RenderTest {
 protected:
  PixelRatioTest() { Scene(); }
  // Traces, cursors and the sweep as a run leaves them; the view and the
  // cursors where a fresh graph has them.
  void Scene() {
    screen.References.Clear();
    screen.SetMarkerPos(1, 0);
    screen.SetMarkerPos(2, 1);
    screen.Cursors[0].Pos = 0.15;
    screen.Cursors[3].Pos = 0.6;
    screen.SetMarkerPos(0, 0.3);
    Fill(0, 2001, 900, [](int k) { return -2000000 - (k % 13) * 200000 - k * 1000; });
    Fill(1, 201, 201, [](int k) { return -4000000 + (k % 5) * 300000; });
    screen.SetSweeping(true);
    screen.SetPointIndex(900);
    screen.ShowCursors(true, true);
  }
  // A picture of the model at `ratio`, drawn from scratch.
  QImage FromScratch(double ratio) {
    TFRABitmap fresh(screen);
    const TColor labels = screen.FontColor;  // SetFont resets it
    fresh.SetFont(GraphLabelFont());
    screen.FontColor = labels;
    fresh.SetPixelRatio(ratio);
    return fresh.ResizeScreen(width, height).copy();
  }
  // The changes a run makes to the model, one after the other.
  std::vector<std::pair<const char*, std::function<void()>>> Changes() {
    TChannel& live = screen.Channels[0];
    return {
        {"a point stored, the sweep moves on",
         [&] {
           live.Data->Set(900, -1000000);
           screen.SetPointIndex(901);
           screen.MoveMarkerPos(0, 0.001);
         }},
        {"a vertical cursor moves", [&] { screen.MoveCursor(0, screen.PlotLeft + 101, screen.PlotTop + 50); }},
        {"a horizontal cursor moves", [&] { screen.MoveCursor(3, screen.PlotLeft + 100, screen.PlotTop + 121); }},
        {"the generator marker moves", [&] { screen.MoveMarkerPos(0, 0.05); }},
        {"the overlay hides", [&] { screen.Channels[1].Visible = false; }},
        {"a reference trace with its legend",
         [&] {
           screen.References.Add({"ref.csv", kAutoColor, true, NewChBuffer(201, -4000000),
                                  test::SpanHz(100, 1e6, 201)});
         }},
        {"the sweep stops", [&] { screen.SetSweeping(false); }},
        {"the view narrows", [&] { screen.SetMarkerFreq(1, 100); }},
        {"a view of a generator step, the trace's vertices far outside",
         [&] {
           screen.SetMarkerFreq(2, 1000.2);
           screen.SetMarkerFreq(1, 1000);
         }},
    };
  }
  // Logical column or row of every device one.
  static std::vector<int> LogicalOf(int logical, double ratio) {
    std::vector<int> of;
    for (int v = 0; v < logical; ++v)
      for (int64_t d = TGraphCanvas::DeviceEdge(v, ratio); d < TGraphCanvas::DeviceEdge(v + 1, ratio); ++d)
        of.push_back(v);
    return of;
  }
  // Logical pixels whose device pixels may differ from their own colour:
  // texts and glyphs (drawn at the device resolution) and the pixels of the
  // traces with their neighbours (walked in device pixels).
  std::vector<bool> Drawn(const TFRABitmap& b) const {
    std::vector<bool> mask(static_cast<size_t>(width) * height, false);
    auto mark = [&](int x, int y) {
      if (x >= 0 && x < width && y >= 0 && y < height) mask[static_cast<size_t>(y) * width + x] = true;
    };
    for (const TDrawList* list : b.Drawing())
      for (size_t i = 0; i < list->Size(); ++i) {
        const TDrawOp& op = (*list)[i];
        if (op.kind == TDrawOp::Kind::Text || op.kind == TDrawOp::Kind::Polygon) {
          for (int y = op.bounds.top; y <= op.bounds.bottom; ++y)
            for (int x = op.bounds.left; x <= op.bounds.right; ++x) mark(x, y);
        } else if (op.kind == TDrawOp::Kind::Polyline) {
          auto around = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
              for (int dx = -1; dx <= 1; ++dx) mark(x + dx, y + dy);
          };
          for (size_t k = 0; k + 1 < op.points.size(); ++k)
            WalkClipped(op.points[k], op.points[k + 1], op.clip, around);
          if (!op.points.empty()) around(static_cast<int>(op.points.back().x), static_cast<int>(op.points.back().y));
        }
      }
    return mask;
  }
  int width = 709, height = 369;
};

// "Save screen" writes the logical picture: at every ratio, frame after
// frame, bit for bit the file written at ratio 1.
TEST_F(PixelRatioTest, TheSavedPictureIsTheOneOfRatioOne) {
  const std::string dir = ::testing::TempDir() + "/ratio-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  auto saved = [&](TFRABitmap& b, const std::string& name) {
    test::TRecordingDialogs dialogs;
    dialogs.saveAs = TSaveChoice{dir + "/" + name, 2};
    SaveScrClick(dialogs, b);
    QFile f(QString::fromStdString(dir + "/" + name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
  };
  for (double ratio : kRatios) {
    SCOPED_TRACE(ratio);
    Scene();
    TFRABitmap scaled(screen);
    scaled.SetFont(GraphLabelFont());
    scaled.SetPixelRatio(ratio);
    scaled.ResizeScreen(width, height);
    Render(width, height);
    for (const auto& [name, change] : Changes()) {
      SCOPED_TRACE(name);
      change();
      scaled.RenderScreen();
      bitmap.RenderScreen();
      EXPECT_TRUE(scaled.Bitmap() == bitmap.Bitmap());
      const QByteArray one = saved(bitmap, "one.bmp");
      EXPECT_EQ(one.size(), 54 + 4 * width * height);
      EXPECT_TRUE(saved(scaled, "scaled.bmp") == one);
    }
  }
  std::filesystem::remove_all(dir);
}

// Every device pixel outside the texts, glyphs and traces has the colour of
// its logical pixel: lines and fills cover whole device pixels, neighbours
// meet without a gap or an overlap.
TEST_F(PixelRatioTest, EveryDevicePixelTakesItsLogicalPixelsColour) {
  for (double ratio : kRatios) {
    SCOPED_TRACE(ratio);
    bitmap.SetPixelRatio(ratio);
    const QImage device = Render(width, height);
    const QImage& logical = bitmap.Bitmap();
    ASSERT_EQ(device.width(), TGraphCanvas::DeviceEdge(width, ratio));
    ASSERT_EQ(device.height(), TGraphCanvas::DeviceEdge(height, ratio));
    EXPECT_EQ(device.devicePixelRatio(), ratio);
    const std::vector<int> col = LogicalOf(width, ratio), row = LogicalOf(height, ratio);
    const std::vector<bool> drawn = Drawn(bitmap);
    int compared = 0, wrong = 0;
    for (int y = 0; y < device.height(); ++y)
      for (int x = 0; x < device.width(); ++x) {
        if (drawn[static_cast<size_t>(row[y]) * width + col[x]]) continue;
        ++compared;
        wrong += device.pixel(x, y) != logical.pixel(col[x], row[y]);
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(compared, device.width() * device.height() / 2);
  }
}

// Drawn in pieces, as a refresh draws what changed, the device picture is
// the one drawn whole: nothing a piece's edge cuts (a text, a trace, a
// glyph) leaves a seam.
TEST_F(PixelRatioTest, RedrawnInPiecesAsDrawnWhole) {
  for (double ratio : kRatios) {
    SCOPED_TRACE(ratio);
    Scene();
    bitmap.SetPixelRatio(ratio);
    Render(width, height);
    for (const auto& [name, change] : Changes()) {
      SCOPED_TRACE(name);
      const QImage before = bitmap.Screen().copy();
      change();
      const QImage& after = bitmap.RenderScreen();
      EXPECT_FALSE(after == before) << "the change does not show";
      EXPECT_TRUE(after == FromScratch(ratio));
    }
  }
}

// At ratio 2 the picture is not the logical one doubled: the texts' and
// glyphs' edges and the trace's steps fall inside the 2 x 2 blocks of the
// logical pixels, while a level line stays two device rows thick.
TEST_F(PixelRatioTest, TextsGlyphsAndTraceAreDrawnAtTheDevicePixels) {
  bitmap.SetPixelRatio(2);
  const QImage& img = Render(width, height);
  // Aligned 2 x 2 blocks that are not one colour, inside boxes of one kind.
  auto splitBlocks = [&](TDrawOp::Kind kind) {
    int n = 0;
    for (const TDrawList* list : bitmap.Drawing())
      for (size_t i = 0; i < list->Size(); ++i) {
        const TDrawOp& op = (*list)[i];
        if (op.kind != kind) continue;
        const TClipBox b = op.bounds.Intersect(kind == TDrawOp::Kind::Polyline ? op.clip : op.bounds);
        for (int y = b.top; y <= b.bottom; ++y)
          for (int x = b.left; x <= b.right; ++x) {
            const QRgb c = img.pixel(2 * x, 2 * y);
            n += img.pixel(2 * x + 1, 2 * y) != c || img.pixel(2 * x, 2 * y + 1) != c ||
                 img.pixel(2 * x + 1, 2 * y + 1) != c;
          }
      }
    return n;
  };
  EXPECT_GT(splitBlocks(TDrawOp::Kind::Text), 100);
  EXPECT_GT(splitBlocks(TDrawOp::Kind::Polygon), 5);
  EXPECT_GT(splitBlocks(TDrawOp::Kind::Polyline), 100);
  // The grid line of +20 dB: device rows 2y and 2y + 1, nothing beside.
  const int y20 = GridRows(bitmap.Bitmap(), screen.PlotLeft + 5).front();
  const int x = 2 * (screen.PlotLeft + 5);
  EXPECT_EQ(RowsOf(img, kGridRgb, x, 2 * screen.PlotTop, 2 * y20 + 4), (std::vector<int>{2 * y20, 2 * y20 + 1}));
}

// A flat trace keeps the weight it has at ratio 1: two device rows at ratio
// 2, no further than half a logical pixel from its row at ratio 1.
TEST_F(PixelRatioTest, AFlatTraceIsALogicalPixelThick) {
  screen.Channels[1].Visible = false;
  screen.SetSweeping(false);
  Fill(0, 401, 401, [](int) { return -3000000; });
  const std::vector<int> rows = RowsOf(Render(width, height), kAquaRgb, 300, 0, height - 1);
  ASSERT_EQ(rows.size(), 1u);
  const int y = rows[0];
  bitmap.SetPixelRatio(2);
  const QImage& img = Render(width, height);
  const std::vector<int> device = RowsOf(img, kAquaRgb, 600, 0, img.height() - 1);
  ASSERT_EQ(device.size(), 2u);
  EXPECT_EQ(device[1], device[0] + 1);
  EXPECT_GE(device[0], 2 * y - 1);
  EXPECT_LE(device[1], 2 * y + 2);
}

// A gentle slope steps by device pixels: at ratio 2 the trace's top row
// moves by one device row at a time, half of its steps inside a logical
// pixel, where a picture drawn from logical rows would step by two.
TEST_F(PixelRatioTest, AGentleSlopeStepsByDevicePixels) {
  screen.Channels[1].Visible = false;
  screen.SetSweeping(false);
  screen.ShowCursors(false, false);                              // their readouts share the trace's colour
  Fill(0, 401, 401, [](int k) { return -2000000 - k * 5000; });  // 20 dB over the plot's width
  bitmap.SetPixelRatio(2);
  const QImage& img = Render(width, height);
  int odd = 0, steps = 0, previous = -1;
  for (int x = 2 * screen.PlotLeft + 4; x < 2 * screen.PlotRight - 4; ++x) {
    const std::vector<int> r = RowsOf(img, kAquaRgb, x, 0, img.height() - 1);
    ASSERT_FALSE(r.empty()) << x;
    if (previous >= 0 && r[0] != previous) {
      ++steps;
      EXPECT_EQ(r[0], previous + 1) << x;
    }
    odd += r[0] % 2;
    previous = r[0];
  }
  EXPECT_GT(steps, 40);
  EXPECT_GT(odd, (2 * screen.PlotRight - 2 * screen.PlotLeft) / 4);
}

}  // namespace
}  // namespace selvane
