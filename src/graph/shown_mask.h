// SPDX-License-Identifier: GPL-3.0-or-later
// A limit mask beside the graph: the mask, the file it came from and the
// verdict of the live trace against it, and what the drawing needs of it.
// A mask whose header names a level reference ("Upper (dB re output)")
// holds its limits in that reference, whatever the graph shows: the trace is
// compared in the mask's reference and the mask drawn in the shown one. A
// mask without one follows the reference shown. Window thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graph/limit_mask.h"

namespace selvane {

class TFRAScreen;

struct TShownMask {
  std::shared_ptr<const TLimitMask> mask;  // null: no mask
  std::string file;
  // The verdict of the last complete sweep; empty while there is none.
  std::string verdict;
  bool pass = false, fail = false;  // neither: no point lay inside the mask
};

// The reference the mask's limits are in: its own, else the one shown.
TLevelReference MaskReferenceOf(const TFRAScreen& s);

// What the mask's limits gain (dB) to be drawn in the shown reference, for
// the live trace's output level; nullopt where that is not known and the two
// references differ (then neither drawing nor verdict can be right).
std::optional<double> MaskDrawShiftDb(const TFRAScreen& s);

// The live trace's measured points (up to its first empty one), frequency in
// Hz and level in dB in the mask's reference; empty where the live trace's
// output level is not known and the mask is re output.
std::vector<TMaskPoint> LiveMaskPoints(const TFRAScreen& s);

// Point j of the live trace lies beyond a limit (window thread, the points
// as LiveMaskPoints read them); `reachHz` as for EvaluateMask.
bool PointOutside(const TLimitMask& mask, const TMaskPoint& p, double reachHz);

// The verdict of the live trace's points against the mask, in the readout's
// words (", limits in dB re output" after it where the mask's reference is
// not the one shown); the mask's verdict and pass are set, or cleared when
// there is no mask or no point.
void UpdateMaskVerdict(TFRAScreen& s, double reachHz);

}  // namespace selvane
