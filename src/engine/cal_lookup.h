// SPDX-License-Identifier: GPL-3.0-or-later
// Meter counts to dB: a straight line per input range and calibration
// frequency, interpolated along the frequency axis. The tables are written on
// the window thread and read by the tick. A table is replaced whole under a
// short lock, and a lookup takes one copy of it, so no tick ever reads a gain
// of one table and an offset of another.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

namespace selvane {

inline constexpr int kCalPoints = 14;
// The entry used alone when the compensation is off, and by the readout.
inline constexpr int kBasicEntry = 7;
// One bit per entry, all 14 set.
inline constexpr uint32_t kAllCalEntries = (1u << kCalPoints) - 1;

struct CalEntry {
  float Gain;    // dB per count
  float Offset;  // dB at zero counts
  bool operator==(const CalEntry&) const = default;
};

using CalTable = std::array<CalEntry, kCalPoints>;

extern const float CalFreqs[kCalPoints];

class TCalibration {
 public:
  // Built-in basic conversion into entry 7 of both tables.
  void SetBasicCalDefaults();
  // CalPos from the current Clock; once at engine start.
  void ComputeCalPos();
  // All 14 entries into CalX10 if probeDown, else CalX1, at once; the second
  // form also replaces which entries are known (see SetKnownEntries).
  void StoreCalTable(const CalTable& table, bool probeDown);
  void StoreCalTable(const CalTable& table, bool probeDown, uint32_t known);
  CalEntry Entry(bool probe, int k) const;
  CalTable Table(bool probe) const;
  // Gain and offset for one tick at `position` on the normalised axis.
  CalEntry CalLookup(bool probe, bool basicOff, double position) const;
  // The same for a meter reading: the basic entry alone also when the table
  // is not complete, decided on the same copy of the table that is read.
  // Timer thread.
  CalEntry ReadingEntry(bool probe, bool basicOff, double position) const;

  // Which entries of a table hold a line of their own meter (read from its
  // valid records, or measured), one bit per entry; none at start. Entry 7
  // holds the basic conversion in any case, built in when not known. Window
  // thread.
  void SetKnownEntries(bool probe, uint32_t mask);
  uint32_t KnownEntries(bool probe) const;
  // Every entry known: only then may the table be interpolated, so a table
  // the meter could not give whole never mixes in stale or zero entries. Any
  // thread (the tick asks at every meter reading).
  bool Complete(bool probe) const { return KnownEntries(probe) == kAllCalEntries; }

  double CalPos[kCalPoints] = {};

 private:
  struct TTable {
    CalTable entries{};
    uint32_t known = 0;
  };
  TTable Copy(bool probe) const;
  CalEntry Interpolate(const CalTable& t, double position) const;
  mutable std::mutex m_;
  TTable tables_[2];  // [0] CalX1, [1] CalX10
};

}  // namespace selvane
