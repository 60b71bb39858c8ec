// SPDX-License-Identifier: GPL-3.0-or-later
// The window's controls as plain state, without a window system. Handlers and
// the engine tick act on them; the Qt window mirrors them. States the timer
// thread reads (down, position, checked) are atomics; captions and geometry
// belong to the window thread alone.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "values/colors.h"

namespace selvane {

struct TControl {
  TControl(int left, int top, int width, int height, std::string caption)
      : Left(left), Top(top), Width(width), Height(height), Caption(std::move(caption)) {}
  int Left, Top, Width, Height;
  std::string Caption;
  std::atomic<bool> Enabled{true};
  std::atomic<TColor> FontColor{clBlack};
  int Tag = 0;
};

using TLabel = TControl;
using TPanel = TControl;
using TPushButton = TControl;

// A speed button. GroupIndex 0: push button. A group index shared by several
// buttons makes them exclusive; AllowAllUp lets the whole group be up, and a
// button alone in its group with AllowAllUp is a toggle.
struct TSpeedButton : TControl {
  TSpeedButton(int left, int top, int width, int height, std::string caption, int group = 0, bool allowAllUp = false)
      : TControl(left, top, width, height, std::move(caption)), GroupIndex(group), AllowAllUp(allowAllUp) {
    FontColor = clPurple;
  }
  bool IsDown() const { return Down.load(); }
  std::atomic<bool> Down{false};
  int GroupIndex;
  bool AllowAllUp;
};

// A slider; setting the position it already has raises no change.
struct TGaugeBar : TControl {
  TGaugeBar(int left, int top, int width, int height, int min, int max, int position)
      : TControl(left, top, width, height, ""), Min(min), Max(max), Position(position) {}
  void SetPosition(int p) {
    if (p < Min) p = Min;
    if (p > Max) p = Max;
    if (p == Position.load()) return;
    Position.store(p);
    if (OnChange) OnChange();
  }
  int Min, Max;
  std::atomic<int> Position;
  std::function<void()> OnChange;
};

struct TMenuItem {
  explicit TMenuItem(std::string caption, bool enabled = true, bool checked = false)
      : Caption(std::move(caption)), Enabled(enabled), Checked(checked) {}
  std::string Caption;
  std::atomic<bool> Enabled;
  std::atomic<bool> Checked;
};

// The font colour of a speed button follows its Down state.
inline void UpdateButtonColor(TSpeedButton& b) { b.FontColor = b.IsDown() ? clFuchsia : clPurple; }

}  // namespace selvane
