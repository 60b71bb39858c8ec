#include "graph/trace_points.h"

#include <cmath>

namespace selvane {

double PointFreq(double start, double stop, size_t j, size_t count) {
  if (count < 2 || j == 0) return start;
  if (j + 1 >= count) return stop;
  return FreqAtIndex(start, stop, static_cast<double>(j), count);
}

double FreqAtIndex(double start, double stop, double u, size_t count) {
  if (count < 2) return start;
  return start * std::pow(stop / start, u / static_cast<double>(count - 1));
}

std::optional<double> PointIndexOf(double start, double stop, size_t count, double f) {
  if (count < 2 || !(start > 0) || !(stop > start) || !(f > 0)) return std::nullopt;
  const double last = static_cast<double>(count - 1);
  const double u = std::log(f / start) / std::log(stop / start) * last;
  // A cursor on the edge frequency may come out a hair outside by rounding.
  constexpr double kEdge = 1e-9;
  if (!(u >= -kEdge && u <= last + kEdge)) return std::nullopt;
  return std::fmin(std::fmax(u, 0.0), last);
}

std::optional<double> LevelAt(const TChArray& data, double start, double stop, double f) {
  const std::optional<double> u = PointIndexOf(start, stop, data.Size(), f);
  if (!u) return std::nullopt;
  const size_t j = static_cast<size_t>(*u);
  const int32_t a = data.Get(j);
  if (a == kEmptyPoint) return std::nullopt;
  const double t = *u - static_cast<double>(j);
  if (j + 1 >= data.Size() || t == 0) return a;
  const int32_t b = data.Get(j + 1);
  if (b == kEmptyPoint) return std::nullopt;
  return a + (static_cast<double>(b) - a) * t;
}

bool IsCompleteTrace(const TChArray& data) {
  if (data.Size() < 2) return false;
  for (size_t i = 0; i < data.Size(); ++i)
    if (data.Get(i) == kEmptyPoint) return false;
  return true;
}

}  // namespace selvane
