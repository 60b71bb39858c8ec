// SPDX-License-Identifier: GPL-3.0-or-later
// The "#" comment lines at the top of an exported trace table: how the trace
// was measured, so a file says it of itself. The table reader skips them.
// Pure; window thread (or the sweep command's main thread).
#pragma once

#include <ctime>
#include <string>

namespace selvane {

// What a trace was measured with. Frequencies in Hz, the output in Vrms.
struct TTraceMetadata {
  std::string date;     // UTC, as UtcDateText writes it
  std::string program;  // "Selvane 1.0"
  double startHz = 0, stopHz = 0;
  int sweepSeconds = 0;
  size_t points = 0;
  double outputVrms = 0;  // NaN: not known ("unknown")
  bool probe = false;
  std::string compensation;    // "off", "on", or the reference file it came from
  std::string calibration;     // TCalibrationState's text
  std::string levelReference;  // LevelReferenceText
};

// One line per field, "# Name: value", each ended by CR LF like the table.
std::string TraceMetadataText(const TTraceMetadata& m);

// "2026-12-25 14:03:07 UTC".
std::string UtcDateText(std::time_t t);

}  // namespace selvane
