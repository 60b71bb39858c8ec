// SPDX-License-Identifier: GPL-3.0-or-later
// The picture is redrawn only where the frame's drawing changed. Whatever
// changes, the next frame must equal one drawn from scratch, show the change,
// and report every pixel it changed; with nothing changed it reports nothing.
#include <QFont>
#include <functional>

#include <gtest/gtest.h>

#include "qtgui/render_fixture.h"
#include "graph/trace_points.h"
#include "support/trace_span.h"
#include "values/scales.h"

namespace selvane {
namespace {

// Keeps one picture alive across frames and checks each incremental redraw against a second
// picture built anew from the same model. A test changes `screen`, renders through `bitmap`, then
// compares the result with FromScratch(); Unreported() takes the frame before and the frame after
// and looks for differing pixels that the Changed() boxes miss. Changed() describes the latest
// frame of `bitmap`, so it has to be read before that picture renders again. The separate picture
// in FromScratch() leaves those boxes alone.
class RenderCacheTest : public RenderTest {
 protected:
  // Starts in mid-sweep: points 0 .. 899 of 2001 are stored and 900 is the next one. The closing
  // Render() gives every test an already drawn frame to change.
  RenderCacheTest() {
    Fill(0, 2001, 900, [](int k) { return -2000000 - (k % 13) * 200000; });
    Fill(1, 201, 201, [](int k) { return -4000000 + (k % 5) * 300000; });
    screen.SetSweeping(true);
    screen.SetPointIndex(900);
    screen.ShowCursors(true, true);
    Render(width, height);
  }
  // The same model drawn by a picture that has never drawn before.
  QImage FromScratch() {
    TFRABitmap fresh(screen);
    // Without putting the colour back, the comparison picture would lose the model's label colour,
    // and so would later frames of `bitmap`, which reads the same screen.
    const TColor labels = screen.FontColor;  // SetFont resets it
    fresh.SetFont(font);
    screen.FontColor = labels;
    return fresh.ResizeScreen(width, height).copy();
  }
  // Pixels that differ between two pictures of the same size and lie outside
  // every reported box.
  int Unreported(const QImage& a, const QImage& b) const {
    // Both pictures must have the same size, because `a` alone sets the loop bounds. A pixel under
    // several overlapping boxes still counts as covered once.
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        if (a.pixel(x, y) == b.pixel(x, y)) continue;
        bool inside = false;
        for (const TClipBox& box : bitmap.Changed()) inside |= box.Contains(x, y);
        n += !inside;
      }
    return n;
  }
  // Font and size here must match what `bitmap` was last given, since FromScratch() draws with
  // them; a test that changes either updates these too.
  QFont font = GraphLabelFont();
  int width = 709, height = 369;
};

TEST_F(RenderCacheTest, EveryKindOfChangeShowsInTheNextFrame) {
  TChannel& live = screen.Channels[0];
  TChannel& overlay = screen.Channels[1];
  // The cases build on each other: each starts from the model and picture the one before left, so
  // their order matters.
  const struct {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"a point stored, the sweep moves on",
       [&] {
         live.Data->Set(900, -1000000);
         screen.SetPointIndex(901);
         screen.MoveMarkerPos(0, 0.001);
       }},
      {"a stored point changes", [&] { live.Data->Set(300, 2500000); }},
      {"the generator marker moves", [&] { screen.MoveMarkerPos(0, 0.05); }},
      {"the view narrows", [&] { screen.SetMarkerFreq(1, 100); }},
      {"the view widens again", [&] { screen.SetMarkerPos(1, 0); }},
      {"the level range", [&] { screen.LevelTop -= 1000000; }},
      {"a vertical cursor moves", [&] { screen.MoveCursor(0, screen.PlotLeft + 100, screen.PlotTop + 50); }},
      {"a horizontal cursor moves", [&] { screen.MoveCursor(3, screen.PlotLeft + 100, screen.PlotTop + 120); }},
      {"the vertical cursors hide", [&] { screen.ShowCursors(false, true); }},
      {"the horizontal cursors hide", [&] { screen.ShowCursors(false, false); }},
      {"the overlay hides", [&] { overlay.Visible = false; }},
      {"the overlay returns with other data",
       [&] {
         // Stored while the overlay is hidden, so pixels kept from before it was hidden would be
         // out of date when it returns.
         overlay.Data->Set(50, 1000000);
         overlay.Visible = true;
       }},
      {"the live trace's colour", [&] { live.Color = 0x00FF00; }},
      {"a marker's colour", [&] { screen.Markers[2].Color = 0x00FFFF; }},
      {"a cursor's colour",
       [&] {
         // Earlier cases hid both kinds of cursors, and a colour change on a hidden one would not
         // show.
         screen.ShowCursors(true, true);
         screen.Cursors[1].Color = 0xFF0000;
       }},
      {"the background", [&] { screen.BackColor = 0x400000; }},
      {"the label colour", [&] { screen.FontColor = 0x00C0C0; }},
      {"the sweep stops", [&] { screen.SetSweeping(false); }},
      {"a new sweep's empty buffer", [&] { live.Data = NewChBuffer(2001, kEmptyPoint); }},
      {"the live trace's range",
       [&] {
         // Replaces the empty buffer of the case before, as a new range without points would leave
         // nothing to see.
         live.Data = NewChBuffer(401, -3000000);
         live.StartFreq = 1000;
         live.StopFreq = 100000;
       }},
      {"a reference trace comes, with its legend",
       [&] {
         screen.References.Add({"ref.csv", kAutoColor, true, NewChBuffer(201, -4000000), test::SpanHz(100, 1e6, 201)});
       }},
      {"the reference hides", [&] { screen.References.SetVisible(0, false); }},
      {"the difference view, on its own axis",
       [&] {
         SetSpan(live, test::SpanHz(1000, 100000, 401), 401);
         // Live -30 dB less reference -40 dB gives +10 dB; the next case stores -45 dB at point
         // 200, which brings the difference there to -5 dB.
         screen.References.SetDifference(0);
       }},
      {"the live trace changes under the difference", [&] { live.Data->Set(200, -4500000); }},
      {"the difference view ends", [&] { screen.References.SetDifference(std::nullopt); }},
      {"the reference goes", [&] { screen.References.Remove(0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A deep copy, because RenderScreen() draws the next frame into the same picture.
    const QImage before = bitmap.Bitmap().copy();
    c.change();
    const QImage& after = bitmap.RenderScreen();
    // Guards the checks below: a change with no visible effect would pass them without testing
    // anything.
    EXPECT_NE(after, before) << "the change does not show";
    EXPECT_TRUE(after == FromScratch()) << "the picture differs from one drawn from scratch";
    EXPECT_EQ(Unreported(before, after), 0);
  }
}

TEST_F(RenderCacheTest, SizeAndFontRedrawEverything) {
  width = 640;
  height = 420;
  const QImage& resized = Render(width, height);
  EXPECT_TRUE(resized == FromScratch());
  ASSERT_EQ(bitmap.Changed().size(), 1u);
  // Box corners are inclusive, so 640 x 420 gives 0, 0, 639, 419.
  EXPECT_EQ(bitmap.Changed()[0], (TClipBox{0, 0, width - 1, height - 1}));

  font = QFont("DejaVu Serif");
  font.setPixelSize(14);
  bitmap.SetFont(font);
  const QImage& refonted = bitmap.RenderScreen();
  EXPECT_TRUE(refonted == FromScratch());
  EXPECT_EQ(bitmap.Changed().size(), 1u);
}

TEST_F(RenderCacheTest, NothingChangedNothingRedrawn) {
  const QImage before = bitmap.Bitmap().copy();
  for (int i = 0; i < 3; ++i) {
    const QImage& again = bitmap.RenderScreen();
    EXPECT_TRUE(bitmap.Changed().empty());
    EXPECT_TRUE(again == before);
  }
  // Storing the value a point already holds changes nothing either.
  screen.Channels[0].Data->Set(10, screen.Channels[0].Data->Get(10));
  bitmap.RenderScreen();
  EXPECT_TRUE(bitmap.Changed().empty());
}

// A sweep step redraws a few columns of the plot and the band's marker and
// text, not the picture.
TEST_F(RenderCacheTest, SweepStepRedrawsLittle) {
  TChannel& live = screen.Channels[0];
  // Begins at the first point the constructor left empty and keeps the index one past the last
  // stored point.
  for (int k = 900; k < 960; ++k) {
    live.Data->Set(k, -2500000);
    screen.SetPointIndex(k + 1);
    screen.MoveMarkerPos(0, 0.0005);
    bitmap.RenderScreen();
    int64_t area = 0;
    // Overlapping boxes count twice, so the sum can only overstate the redrawn area. At 709 x 369
    // the limit is 26162 pixels.
    for (const TClipBox& b : bitmap.Changed()) area += b.Area();
    EXPECT_LT(area, int64_t{width} * height / 10) << "point " << k;
  }
  // Compared once after all 60 steps, so an error left behind by any step and not drawn over since
  // shows here.
  EXPECT_TRUE(bitmap.Bitmap() == FromScratch());
}

}  // namespace
}  // namespace selvane
