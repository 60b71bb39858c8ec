// SPDX-License-Identifier: GPL-3.0-or-later
// Stored traces shown beside the live one: up to eight, oldest first, each
// with a name, its own colour and a visibility switch; and the one the
// difference view subtracts from the live trace. Qt-free; window thread.
#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "graph/ch_buffer.h"
#include "graph/trace_span.h"
#include "values/colors.h"

namespace selvane {

// Asks TReferenceTraces::Add for the first palette colour no other holds.
inline constexpr TColor kAutoColor = 0xFFFFFFFF;

struct TReferenceTrace {
  std::string Name;           // the file's name, or the time it was taken
  TColor Color = kAutoColor;  // 0x00BBGGRR
  bool Visible = true;
  TChBuffer Data;   // levels in dB x 100000, kEmptyPoint where none
  TTraceSpan Span;  // the sweep its points belong to, as a TChannel keeps it
  // The output level it was measured at, as TChannel::OutputLevel keeps it.
  int32_t OutputLevel = kEmptyPoint;
};

// The name of a reference taken from the live trace at `t`: the local time
// of day, "14:03:42".
std::string TimeTakenName(std::time_t t);

class TReferenceTraces {
 public:
  static constexpr size_t kMax = 8;
  // Eight colours legible on the graph's navy and apart from the live trace,
  // the overlay, the cursors, the markers and the grid.
  static const std::array<TColor, kMax>& Palette();

  // Adds `r` as the newest and returns its index. A trace already held (same
  // span and points) is not held twice: that one is shown and its index
  // returned. With eight held, the oldest goes first, never the one the
  // difference view subtracts. A name already held gets " (2)", " (3)", ...
  size_t Add(TReferenceTrace r);
  // Out of range: nothing. The difference view ends with its reference.
  void Remove(size_t i);
  void Clear();
  void SetVisible(size_t i, bool visible);

  size_t Size() const { return items_.size(); }
  const TReferenceTrace& operator[](size_t i) const { return items_[i]; }
  const std::vector<TReferenceTrace>& Items() const { return items_; }

  // The reference the difference view subtracts from the live trace; none
  // while the view is off. Out of range sets none.
  std::optional<size_t> Difference() const { return difference_; }
  void SetDifference(std::optional<size_t> i);

 private:
  std::vector<TReferenceTrace> items_;
  std::optional<size_t> difference_;
};

}  // namespace selvane
