// SPDX-License-Identifier: GPL-3.0-or-later
// Session files: every setting of the window and every trace in one
// versioned text file, written and read over a plain value. The form fills
// the value and applies it; nothing here knows the form. Pure except
// ReadSessionFile; window thread (any thread may call it, no shared state).
//
// The format (README, "Sessions"): a first line "Selvane session M.N", then
// sections "[name]" of "key = value" lines; a trace section's "points = N"
// is followed by its N levels, one a line; the last line is "end", so a
// file cut short is told from a whole one. Lines end in CR, LF or CR LF.
// Blank lines and "#" lines are skipped anywhere. A reader of major
// version M opens every M.x file: keys and sections it does not know are
// skipped; a file of a higher major version is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/ch_buffer.h"
#include "graph/level_reference.h"
#include "graph/trace_span.h"
#include "values/colors.h"

namespace selvane {

inline constexpr int kSessionMajorVersion = 1;
inline constexpr int kSessionMinorVersion = 0;
// Far beyond a session of eight references and every other trace at the
// longest sweep (a few hundred kB); larger files are refused from their size.
inline constexpr size_t kMaxSessionBytes = 16u << 20;
inline constexpr size_t kMaxSessionPoints = 200000;
inline constexpr size_t kMaxSessionReferences = 8;

enum class TSweepMode { None, Auto, Single };

// One stored trace: where its points lie and their levels in level units
// (dB x 100000), kEmptyPoint for a point not measured.
struct TSessionTrace {
  TTraceSpan span;
  std::vector<int32_t> levels;
  bool operator==(const TSessionTrace& o) const;
};

// The live trace and the output level code and probe it was measured at.
struct TSessionLive {
  TSessionTrace trace;
  int levelCode = 0;
  bool probe = false;
  bool operator==(const TSessionLive&) const = default;
};

// The overlay: shown or not, the file it was loaded from ("" when it was
// taken from the live trace), and the generator's output it was measured at
// (level units of dB re 1 Vrms; kEmptyPoint where it is not known).
struct TSessionOverlay {
  TSessionTrace trace;
  bool visible = true;
  std::string file;
  int32_t outputLevel = kEmptyPoint;
  bool operator==(const TSessionOverlay&) const = default;
};

// A named reference trace with its colour (0x00BBGGRR) and visibility,
// whether the difference view subtracts it (one reference at most), and its
// output level as the overlay's.
struct TSessionReference {
  std::string name;
  TColor color = 0;
  bool visible = true;
  bool difference = false;
  int32_t outputLevel = kEmptyPoint;
  TSessionTrace trace;
  bool operator==(const TSessionReference&) const = default;
};

struct TSession {
  // Range and generator: marker positions on the full axis (0 at 10 Hz, 1 at
  // 15 MHz); the start lies below the stop.
  double startPos = 0, stopPos = 1, generatorPos = 0;
  bool rangeLocked = false;
  int sweepSeconds = 10;  // 1 .. 100
  TSweepMode sweepMode = TSweepMode::Auto;
  int levelCode = 0;  // 0 .. 255
  bool probe = false;
  bool readoutDbv = false;  // the level readout in dBV (else Vrms)
  TLevelReference levelReference = TLevelReference::ReOneVolt;
  // The level range shown, level units, top above bottom; the zoom fit marks.
  int32_t levelTop = 3000000, levelBottom = -9000000;
  bool freqFitZoom = false, levelFitZoom = false;
  bool verticalCursors = false, horizontalCursors = false;
  double cursorPos[4] = {0, 1, 0, 1};  // fractions of the plot area, 0 .. 1
  bool compensationOn = false;         // needs `compensation`

  std::optional<TSessionLive> live;
  // The compensation's offsets, one per live point (needs `live`; the span
  // is the live trace's).
  std::optional<std::vector<int32_t>> compensation;
  std::optional<TSessionOverlay> overlay;
  std::vector<TSessionReference> references;  // at most kMaxSessionReferences

  bool operator==(const TSession& o) const;
};

// The whole file; `comment` (one line, may be empty) goes on a "#" line
// after the first, for the reader of the file (program and date).
std::string SessionText(const TSession& s, const std::string& comment = "");

// The session of a text, or an error naming the line ("Line 12: ...");
// nothing of a refused text is kept.
struct TSessionRead {
  TSession session;
  std::string error;  // empty on success
};
TSessionRead ParseSession(std::string_view text);

// A regular file of at most kMaxSessionBytes; the error holds the system's
// reason when it cannot be read.
TSessionRead ReadSessionFile(const std::string& path);

}  // namespace selvane
