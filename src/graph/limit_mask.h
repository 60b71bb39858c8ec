// SPDX-License-Identifier: GPL-3.0-or-later
// Limit masks: a CSV table of frequency (Hz), upper limit and lower limit
// (dB, in the level reference the trace is read in; either may be empty on a
// row), and the verdict of a trace against it. Each limit runs straight
// between its own rows on the log-frequency axis and covers the span of its
// rows and `reachHz` beyond its end rows, where the end row's limit holds (the
// generator's ends fall a fraction of a tuning step outside the nominal
// edges); two rows at one frequency make a step, where the stricter limit
// holds. A row that leaves a limit empty between rows that set it means no
// limit there: that limit ends at its row before and starts again at its row
// after, with nothing checked or drawn between. Pure except ReadLimitMaskFile; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/level_reference.h"

namespace selvane {

inline constexpr size_t kMaxLimitMaskRows = 100000;

struct TMaskRow {
  double freq = 0;                     // Hz
  std::optional<double> upper, lower;  // dB
};

// One limit's own points, in frequency order. `startsRun` on its first point
// and on each point after a row that left this limit empty: the limit does
// not run from the point before to this one.
struct TLimitPoint {
  double freq = 0, db = 0;
  bool startsRun = false;
};

struct TLimitMask {
  std::vector<TMaskRow> rows;
  std::vector<TLimitPoint> upperLine, lowerLine;  // from the rows that set them
  // The reference a limit's header names ("Upper (dB re output)", "Lower
  // (dB re 1 V)"); nullopt when it names none: the limits are read in the
  // reference the trace is read in.
  std::optional<TLevelReference> reference;
  std::string error;  // "Line N: ..." or the file's fault; empty on success
};

// The same table rules as the trace reader: an optional header line with no
// number, "#" comment lines, ";" or tab (with "," as decimal separator) or ","
// between fields. Refused with the line named: no frequency, a field that is
// no number, a row with neither limit, an upper limit below the lower one,
// a frequency not above 0 Hz or below the row before, a limit beyond
// +/-1000 dB, a fourth field that is not empty, more than kMaxLimitMaskRows
// rows, no row at all, a header whose limits name two references.
TLimitMask ParseLimitMask(std::string_view text);
// A regular file of at most 16 MB; the error holds the system's reason when
// it cannot be read.
TLimitMask ReadLimitMaskFile(const std::string& path);

// The upper and lower limit at frequency f (nullopt where that limit does not
// reach); `reachHz` (>= 0) beyond an end row of a run that row's limit holds.
std::optional<double> UpperLimitAt(const TLimitMask& mask, double f, double reachHz = 0);
std::optional<double> LowerLimitAt(const TLimitMask& mask, double f, double reachHz = 0);

// Whether some limit reaches into lowHz .. highHz.
bool MaskReaches(const TLimitMask& mask, double lowHz, double highHz, double reachHz);

// One point of a trace: frequency in Hz, level in dB.
struct TMaskPoint {
  double freq = 0, db = 0;
};

struct TMaskVerdict {
  size_t points = 0;   // points of the trace
  size_t checked = 0;  // of those, points where at least one limit reaches
  size_t outside = 0;  // of those, points beyond a limit
  // The smallest distance to a limit over the checked points, in dB:
  // negative beyond it; and the frequency of the point that has it.
  double worstMarginDb = 0;
  double worstFreq = 0;
  bool Pass() const { return checked > 0 && outside == 0; }
};

// `reachHz` as for UpperLimitAt: one tuning step of the generator for a sweep.
TMaskVerdict EvaluateMask(const TLimitMask& mask, const std::vector<TMaskPoint>& points, double reachHz = 0);

// "PASS, worst margin 1.23 dB at 10.00 KHz, 21 of 21 points checked" or
// "FAIL, ..."; "No point of the trace lies inside the mask's frequencies" when
// none was checked.
std::string MaskVerdictText(const TMaskVerdict& v);

}  // namespace selvane
