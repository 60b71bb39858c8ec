// SPDX-License-Identifier: GPL-3.0-or-later
// Trace tables as CSV text: what "E&xport trace..." writes and what
// "&Load overlay..." reads. "." is the decimal separator and "," the field
// separator whatever the locale. Pure except ReadTraceCsvFile; window thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace selvane {

inline constexpr const char* kTraceCsvHeader = "Frequency (Hz),Live (dB),Overlay (dB)";
// Larger files are refused before they are read.
inline constexpr size_t kMaxTraceCsvBytes = 16u << 20;
inline constexpr size_t kMaxTraceCsvPoints = 200000;
// Levels beyond this are not a measurement (and would not fit the trace's units).
inline constexpr double kMaxTraceCsvDb = 1000;

// One exported row: frequency in Hz, levels in dB; an absent level is an empty field.
struct TTraceRow {
  double freq = 0;
  std::optional<double> live, overlay;
};

// The header line, then one line per row, each ended by CR LF.
std::string TraceCsvText(const std::vector<TTraceRow>& rows, const std::string& header = kTraceCsvHeader);

// One point read from a file: frequency in Hz, level in dB.
struct TTracePoint {
  double freq = 0;
  double db = 0;
  bool operator==(const TTracePoint&) const = default;
};

// The points of a file, or an error naming the line (empty error: success).
struct TTraceCsvRead {
  std::vector<TTracePoint> points;
  std::string error;
  // What an export of ours says of its levels in its "#" lines and header:
  // they are relative to the generator's output ("# Level reference: dB re
  // output", or a level column "(dB re output)"), and the output it was
  // measured at ("# Output level: 0.498 Vrms") as dBV, where it says so.
  bool reOutput = false;
  std::optional<double> outputDbv;
};

// Reads our own tables and any frequency/level table with or without a
// header line and "#" comment lines (skipped wherever they stand) (a first line with no number in any field), separated by ";"
// or tabs (where "," may then be the decimal separator) or ","; the first
// data line's separator holds for the file. Byte order marks at the start are
// skipped. The level is the second column, or the third when the second is
// empty on the first data line (a table of an overlay alone).
// Frequencies must be positive and never fall; equal neighbours are allowed
// (the generator's steps are coarser than the sweep's at low frequencies).
// At least two different frequencies are needed.
TTraceCsvRead ParseTraceCsv(std::string_view text);

// Reads and parses a regular file of at most kMaxTraceCsvBytes; the error
// holds the system's reason when it cannot be read.
TTraceCsvRead ReadTraceCsvFile(const std::string& path);

}  // namespace selvane
