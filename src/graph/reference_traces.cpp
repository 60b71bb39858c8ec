// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/reference_traces.h"

#include <algorithm>
#include <utility>

namespace selvane {

namespace {

// Keeps a bounded list of stored traces and an optional index of the one being subtracted. Add
// settles duplicates, room, name and colour in that order, because the name and colour checks look
// at what remains after an eviction. Whatever drops an entry also corrects the index, so it names
// a held trace or nothing.
bool SamePoints(const TReferenceTrace& a, const TReferenceTrace& b) {
  if (!(a.Span == b.Span) || LengthOf(a.Data) != LengthOf(b.Data)) return false;
  for (size_t i = 0; i < LengthOf(a.Data); ++i)
    if (a.Data->Get(i) != b.Data->Get(i)) return false;
  return true;
}

}  // namespace

std::string TimeTakenName(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return buf;
}

const std::array<TColor, TReferenceTraces::kMax>& TReferenceTraces::Palette() {
  // White, orange, pink, cornflower, pale green, lavender, peach, coral.
  static const std::array<TColor, kMax> colors = {0xFFFFFF, 0x00A5FF, 0xBE82FF, 0xFF966E,
                                                  0x78E696, 0xFF8CBE, 0x96D7FF, 0x6464FF};
  return colors;
}

size_t TReferenceTraces::Add(TReferenceTrace r) {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!SamePoints(items_[i], r)) continue;
    items_[i].Visible = true;
    return i;
  }
  // An empty optional compares unequal to 0, so with no difference view the oldest, index 0, goes;
  // index 1 goes when index 0 is the one subtracted.
  if (items_.size() >= kMax) Remove(difference_ == 0 ? 1 : 0);
  auto held = [this](auto pred) { return std::any_of(items_.begin(), items_.end(), pred); };
  const std::string base = r.Name;
  for (int n = 2; held([&](const TReferenceTrace& t) { return t.Name == r.Name; }); ++n)
    r.Name = base + " (" + std::to_string(n) + ")";
  if (r.Color == kAutoColor) {
    r.Color = Palette()[0];
    for (TColor c : Palette()) {
      // At most seven are held here, so one of the eight colours is free.
      if (held([c](const TReferenceTrace& t) { return t.Color == c; })) continue;
      r.Color = c;
      break;
    }
  }
  items_.push_back(std::move(r));
  return items_.size() - 1;
}

void TReferenceTraces::Remove(size_t i) {
  if (i >= items_.size()) return;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
  if (!difference_) return;
  // Later entries have moved down one: after removing 1, a difference at 3 becomes 2.
  if (*difference_ == i) difference_.reset();
  else if (*difference_ > i) --*difference_;
}

void TReferenceTraces::Clear() {
  items_.clear();
  difference_.reset();
}

void TReferenceTraces::SetVisible(size_t i, bool visible) {
  if (i < items_.size()) items_[i].Visible = visible;
}

void TReferenceTraces::SetDifference(std::optional<size_t> i) {
  difference_ = i && *i < items_.size() ? i : std::nullopt;
}

}  // namespace selvane
