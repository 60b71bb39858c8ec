// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/clipped_line.h"

#include <algorithm>

namespace selvane {

TClipBox TClipBox::Intersect(const TClipBox& o) const {
  return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
}

namespace {

using Wide = __int128;

template <class T>
T CeilDiv(T n, T d) {  // d > 0
  return n >= 0 ? (n + d - 1) / d : -((-n) / d);
}

// The steps t0 .. t1 whose minor coordinate lies in qlo .. qhi (relative to
// the start), then the walk's position at t0. T is wide enough for every
// product here.
template <class T>
bool Solve(TClippedWalk& w, T t0, T t1, T qlo, T qhi, int64_t aMajor, int64_t aMinor) {
  const T l = w.longSide, s = w.shortSide;
  if (s == 0) {
    if (qlo > 0 || qhi < 0) return false;
  } else {
    t0 = std::max(t0, CeilDiv<T>((2 * qlo - 1) * l, 2 * s));
    t1 = std::min(t1, CeilDiv<T>((2 * qhi + 1) * l, 2 * s) - 1);
  }
  if (t0 > t1) return false;
  const T num = 2 * t0 * s + l;
  w.t0 = static_cast<int64_t>(t0);
  w.t1 = static_cast<int64_t>(t1);
  w.major = aMajor + w.smajor * w.t0;
  w.minor = aMinor + w.sminor * static_cast<int64_t>(num / (2 * l));
  w.rem = static_cast<int64_t>(num % (2 * l));
  return true;
}

}  // namespace

bool TClippedWalk::Prepare(TPixel a, TPixel b, const TClipBox& box) {
  TClippedWalk& w = *this;
  if (box.Empty()) return false;
  if ((a.x < box.left && b.x < box.left) || (a.x > box.right && b.x > box.right) || (a.y < box.top && b.y < box.top) ||
      (a.y > box.bottom && b.y > box.bottom))
    return false;
  const int64_t dx = b.x - a.x, dy = b.y - a.y;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  w.xMajor = adx >= ady;
  const int64_t aMajor = w.xMajor ? a.x : a.y, aMinor = w.xMajor ? a.y : a.x;
  const int64_t dMajor = w.xMajor ? dx : dy, dMinor = w.xMajor ? dy : dx;
  w.longSide = w.xMajor ? adx : ady;
  w.shortSide = w.xMajor ? ady : adx;
  if (w.longSide == 0) return false;  // a point: the end pixel, which is left out
  w.smajor = dMajor < 0 ? -1 : 1;
  w.sminor = dMinor < 0 ? -1 : 1;
  if (box.Contains(a.x, a.y) && box.Contains(b.x, b.y)) {
    // Wholly inside, the usual case: the whole walk, nothing to solve.
    w.t0 = 0;
    w.t1 = w.longSide - 1;
    w.major = aMajor;
    w.minor = aMinor;
    w.rem = w.longSide;  // (2 * 0 * s + l) mod 2 l
    return true;
  }
  const int64_t mlo = w.xMajor ? box.left : box.top, mhi = w.xMajor ? box.right : box.bottom;
  const int64_t nlo = w.xMajor ? box.top : box.left, nhi = w.xMajor ? box.bottom : box.right;

  // Steps whose major coordinate lies in the box.
  int64_t t0 = 0, t1 = w.longSide - 1;
  if (w.smajor > 0) {
    t0 = std::max(t0, mlo - aMajor);
    t1 = std::min(t1, mhi - aMajor);
  } else {
    t0 = std::max(t0, aMajor - mhi);
    t1 = std::min(t1, aMajor - mlo);
  }
  if (t0 > t1) return false;
  // Steps whose minor coordinate lies in it: q(t) = floor((2 t s + l) / 2 l)
  // grows with t, so it bounds t from both sides.
  const int64_t qlo = w.sminor > 0 ? nlo - aMinor : aMinor - nhi;
  const int64_t qhi = w.sminor > 0 ? nhi - aMinor : aMinor - nlo;
  // Ordinary segments stay well inside 64 bits; far zooms need 128.
  constexpr int64_t kSmall = int64_t{1} << 30;
  const bool small = w.longSide < kSmall && t1 < kSmall && qlo > -kSmall && qhi < kSmall;
  return small ? Solve<int64_t>(w, t0, t1, qlo, qhi, aMajor, aMinor) : Solve<Wide>(w, t0, t1, qlo, qhi, aMajor, aMinor);
}

}  // namespace selvane
