// SPDX-License-Identifier: GPL-3.0-or-later
// The readout texts that go with the cursors beyond their own positions: the
// live trace's level (in the difference view the difference's) at each
// vertical cursor, the difference between the two, and the Peak line. The drawing places them in the readout row. Window thread, after
// ComputeLayout (the cursors' frequencies follow the view).
#pragma once

#include <cstdint>
#include <string>

#include "graph/fra_screen.h"

namespace selvane {

struct TCursorReadouts {
  // Level of the live trace at vertical cursor 0 and 1 (interpolated between
  // points); empty where the cursor is hidden or the trace has no level there.
  std::string level[2];
  // "d =" and level at cursor 1 less level at cursor 0, when both are there.
  std::string levelDiff;
  // The Peak result while the cursors, view and level range stay where Peak
  // left them, and its note (one row below it) when its figures cannot be trusted.
  std::string peak, peakNote;
  // The fitted resonance's figures, on the row above `peak`; empty without.
  std::string peakFit;
};

TCursorReadouts CursorReadouts(const TFRAScreen& screen);

// The Peak mark still describes the cursors, view, level range and the live
// trace itself (a later sweep, or a new trace, leaves it behind for good;
// while it follows the sweeps, a new trace only).
bool PeakMarkApplies(const TFRAScreen& screen);

// A digest of the live channel's buffer and frequencies.
uint64_t TraceIdentity(const TChannel& live);
// The same with every point.
uint64_t TraceFingerprint(const TChannel& live);

// Records the Peak result `text` and its `note` for the cursors, view, level
// range and live trace as they are now; `follow` as TPeakMark says.
void SetPeakMark(TFRAScreen& screen, std::string text, std::string note = "", bool follow = false);

}  // namespace selvane
