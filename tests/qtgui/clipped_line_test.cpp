// SPDX-License-Identifier: GPL-3.0-or-later
// The clipped segment walk: a box only selects pixels of the whole segment,
// never moves them, and the walk's cost follows the box, not the segment.
#include "qtgui/clipped_line.h"

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace selvane {
namespace {

using Pixels = std::set<std::pair<int, int>>;

constexpr TClipBox kEverything{-1000, -1000, 1000, 1000};

Pixels Walk(TPixel a, TPixel b, const TClipBox& box) {
  Pixels p;
  WalkClipped(a, b, box, [&](int x, int y) {
    EXPECT_TRUE(box.Contains(x, y)) << x << ", " << y;
    EXPECT_TRUE(p.insert({x, y}).second) << "pixel visited twice";
  });
  return p;
}

TEST(ClippedLineTest, WholeSegmentRunsFromItsStartToBeforeItsEnd) {
  const struct {
    TPixel a, b;
  } cases[] = {{{0, 0}, {7, 3}}, {{0, 0}, {-3, 7}}, {{5, 5}, {-5, -5}}, {{2, 9}, {2, -4}}, {{-6, 1}, {6, 1}}};
  for (const auto& c : cases) {
    const Pixels p = Walk(c.a, c.b, kEverything);
    const int64_t steps = std::max(std::abs(c.b.x - c.a.x), std::abs(c.b.y - c.a.y));
    EXPECT_EQ(static_cast<int64_t>(p.size()), steps);  // one pixel a step along the longer axis
    EXPECT_TRUE(p.count({static_cast<int>(c.a.x), static_cast<int>(c.a.y)}));
    EXPECT_FALSE(p.count({static_cast<int>(c.b.x), static_cast<int>(c.b.y)}));
    // Eight-connected: every pixel but the start has a neighbour before it.
    for (const auto& [x, y] : p) {
      if (x == c.a.x && y == c.a.y) continue;
      bool joined = false;
      for (const auto& [u, v] : p) joined |= (u != x || v != y) && std::abs(u - x) <= 1 && std::abs(v - y) <= 1;
      EXPECT_TRUE(joined) << x << ", " << y;
    }
  }
  EXPECT_TRUE(Walk({3, 3}, {3, 3}, kEverything).empty());
}

TEST(ClippedLineTest, BoxSelectsPixelsOfTheWholeSegment) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-40, 40), size(0, 30);
  for (int n = 0; n < 3000; ++n) {
    const TPixel a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
    const int left = coord(rng), top = coord(rng);
    const TClipBox box{left, top, left + size(rng), top + size(rng)};
    Pixels want;
    for (const auto& px : Walk(a, b, kEverything))
      if (box.Contains(px.first, px.second)) want.insert(px);
    ASSERT_EQ(Walk(a, b, box), want) << a.x << "," << a.y << " -> " << b.x << "," << b.y;
  }
}

TEST(ClippedLineTest, DrawingIntoABufferWritesTheWalkedPixels) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coord(-60, 60), size(0, 40);
  constexpr int kSide = 64;
  for (int n = 0; n < 2000; ++n) {
    const TPixel a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
    const TClipBox box = TClipBox{size(rng), size(rng), 0, 0};
    const TClipBox clip{box.left, box.top, std::min(kSide - 1, box.left + size(rng)),
                        std::min(kSide - 1, box.top + size(rng))};
    const Pixels want = Walk(a, b, clip);
    TClippedWalk w;
    ASSERT_EQ(w.Prepare(a, b, clip), !want.empty());
    if (want.empty()) continue;
    // Row by row, and transposed (column by column), as the canvas uses it.
    std::vector<uint8_t> rows(kSide * kSide, 0), columns(kSide * kSide, 0);
    w.Write(rows.data(), 0, 1, kSide, uint8_t{1});
    w.Write(columns.data(), 0, kSide, 1, uint8_t{1});
    Pixels byRow, byColumn;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        if (rows[y * kSide + x]) byRow.insert({x, y});
        if (columns[x * kSide + y]) byColumn.insert({x, y});
      }
    ASSERT_EQ(byRow, want) << a.x << "," << a.y << " -> " << b.x << "," << b.y;
    ASSERT_EQ(byColumn, want) << a.x << "," << a.y << " -> " << b.x << "," << b.y;
    // Runs along the major axis, in order, each one minor step from the last.
    Pixels runs;
    w.Runs([&](TClippedWalk::TRun r) {
      for (int64_t k = 0; k < r.length; ++k) {
        const int64_t major = r.major + k * w.smajor;
        runs.insert(w.xMajor ? std::pair<int, int>(major, r.minor) : std::pair<int, int>(r.minor, major));
      }
    });
    ASSERT_EQ(runs, want) << a.x << "," << a.y << " -> " << b.x << "," << b.y;
  }
}

TEST(ClippedLineTest, FarEndsCostOnlyTheBox) {
  const TClipBox box{23, 23, 686, 296};
  const struct {
    const char* name;
    TPixel a, b;
    size_t pixels;
  } cases[] = {
      // Rows far above and below: one pixel per row of the box.
      {"steep", {100, -kPixelLimit}, {101, kPixelLimit}, 274},
      {"steep upward", {300, 9000000000}, {300, -9000000000}, 274},
      // Columns far left and right: one pixel per column.
      {"flat", {-kPixelLimit, 150}, {kPixelLimit, 151}, 664},
      {"diagonal through a corner", {-1000000, -1000000}, {1000000, 1000000}, 274},
      {"passing outside", {-5000000000, 0}, {5000000000, 10}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t visited = 0;
    WalkClipped(c.a, c.b, box, [&](int x, int y) {
      ++visited;
      EXPECT_TRUE(box.Contains(x, y));
    });
    EXPECT_EQ(visited, c.pixels);
  }
}

}  // namespace
}  // namespace selvane
