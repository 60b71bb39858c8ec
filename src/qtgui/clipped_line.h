// SPDX-License-Identifier: GPL-3.0-or-later
// One straight segment of a trace, walked only where it crosses a clip box.
// The pixels a segment owns depend on its two end points alone, never on the
// box: a box only selects which of them are visited. So a picture redrawn in
// pieces, box by box, is the same as one drawn whole, and the cost of a
// segment is bounded by the box, however far outside its ends lie.
// Pure computation; window thread (the drawing), any thread in tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace selvane {

// A pixel position; far outside the picture it may exceed 32 bits.
struct TPixel {
  int64_t x = 0, y = 0;
  bool operator==(const TPixel&) const = default;
};

// Both ends included; empty when right < left or bottom < top.
struct TClipBox {
  int left = 0, top = 0, right = -1, bottom = -1;
  bool Empty() const { return right < left || bottom < top; }
  bool Contains(int64_t x, int64_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  TClipBox Intersect(const TClipBox& o) const;
  int64_t Area() const { return Empty() ? 0 : int64_t{right - left + 1} * (bottom - top + 1); }
  bool operator==(const TClipBox&) const = default;
};

// Largest coordinate a vertex may take; anything beyond is saturated to it.
// Far beyond any picture, small enough for the walk's exact arithmetic.
inline constexpr int64_t kPixelLimit = int64_t{1} << 52;

// The part of segment a -> b (end pixel b excluded) inside a box: the
// midpoint walk along the longer axis, the other coordinate rounded half up
// in the direction of travel, restricted to the steps t0 .. t1 whose pixels
// lie in the box.
struct TClippedWalk {
  int64_t t0 = 0, t1 = -1;       // steps along the major axis, 0 is `a`
  int64_t major = 0, minor = 0;  // coordinates at t0
  int64_t rem = 0;               // rounding remainder at t0, 0 <= rem < 2 * longSide
  int64_t longSide = 0, shortSide = 0;
  int smajor = 1, sminor = 1;
  bool xMajor = true;

  // False when no pixel of the segment lies in the box.
  bool Prepare(TPixel a, TPixel b, const TClipBox& box);
  int64_t Pixels() const { return t1 - t0 + 1; }

  // Writes `value` at origin + x * xStride + y * yStride for every pixel.
  template <class Pixel>
  void Write(Pixel* bits, ptrdiff_t origin, ptrdiff_t xStride, ptrdiff_t yStride, Pixel value) const;
  // Calls plot(x, y) for every pixel.
  template <class Plot>
  void Visit(Plot&& plot) const;

  // A run of pixels along the major axis that share their minor coordinate:
  // major .. major + (length - 1) * smajor at `minor`.
  struct TRun {
    int64_t minor, major, length;
  };
  // Calls run(TRun) for each run in order; for steep, nearly vertical walks
  // these are long, and the walk costs a division per run, not a step per
  // pixel.
  template <class Run>
  void Runs(Run&& run) const;
};

// Calls plot(x, y) for every pixel of a -> b inside `box`.
template <class Plot>
void WalkClipped(TPixel a, TPixel b, const TClipBox& box, Plot&& plot) {
  TClippedWalk w;
  if (w.Prepare(a, b, box)) w.Visit(plot);
}

template <class Pixel>
void TClippedWalk::Write(Pixel* bits, ptrdiff_t origin, ptrdiff_t xStride, ptrdiff_t yStride, Pixel value) const {
  const ptrdiff_t majorStride = xMajor ? xStride : yStride, minorStride = xMajor ? yStride : xStride;
  const ptrdiff_t stepMajor = smajor * majorStride, stepMinor = sminor * minorStride;
  ptrdiff_t at = origin + major * majorStride + minor * minorStride;
  int64_t r = rem;
  const int64_t twoLong = 2 * longSide, twoShort = 2 * shortSide;
  for (int64_t n = Pixels(); n > 0; --n) {
    bits[at] = value;
    at += stepMajor;
    r += twoShort;
    if (r >= twoLong) {
      r -= twoLong;
      at += stepMinor;
    }
  }
}

template <class Plot>
void TClippedWalk::Visit(Plot&& plot) const {
  int64_t ma = major, mi = minor, r = rem;
  for (int64_t n = Pixels(); n > 0; --n) {
    if (xMajor) {
      plot(static_cast<int>(ma), static_cast<int>(mi));
    } else {
      plot(static_cast<int>(mi), static_cast<int>(ma));
    }
    ma += smajor;
    r += 2 * shortSide;
    if (r >= 2 * longSide) {
      r -= 2 * longSide;
      mi += sminor;
    }
  }
}

template <class Run>
void TClippedWalk::Runs(Run&& run) const {
  int64_t ma = major, mi = minor, r = rem, left = Pixels();
  const int64_t twoLong = 2 * longSide, twoShort = 2 * shortSide;
  while (left > 0) {
    // Steps until the remainder wraps, this one included.
    int64_t k = twoShort == 0 ? left : (twoLong - r + twoShort - 1) / twoShort;
    if (k > left) k = left;
    run(TRun{mi, ma, k});
    ma += smajor * k;
    left -= k;
    r += k * twoShort - twoLong;
    mi += sminor;
  }
}

}  // namespace selvane
