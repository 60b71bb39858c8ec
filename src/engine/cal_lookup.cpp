// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/cal_lookup.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "values/scales.h"

namespace selvane {

// Supplies the gain and offset that turn meter counts into dB, from one table for the direct input
// and one for the probe. A lookup copies its table under the lock and then either takes the basic
// entry or interpolates between neighbouring points outside the lock. The positions are not
// covered by that lock, so they must be computed before lookups begin.
const float CalFreqs[kCalPoints] = {10,   20,    40,     80,      160,     320,     1000,
                                    9800, 95000, 930000, 1900000, 3700000, 7500000, 15000000};

void TCalibration::SetBasicCalDefaults() {
  const float gain = std::bit_cast<float>(uint32_t{0x3d2d2182});
  const float offset = std::bit_cast<float>(uint32_t{0xc2d74481});
  std::lock_guard lock(m_);
  tables_[0].entries[kBasicEntry] = {gain, offset};
  // A 10:1 probe takes off 20 dB, which the offset adds back; the gain per count stays the same.
  tables_[1].entries[kBasicEntry] = {gain, static_cast<float>(offset + 20.0)};
}

void TCalibration::ComputeCalPos() {
  for (int k = 0; k < kCalPoints; ++k) CalPos[k] = FreqToPos(QuantizeFreq(CalFreqs[k]));
}

void TCalibration::StoreCalTable(const CalTable& table, bool probeDown) {
  std::lock_guard lock(m_);
  tables_[probeDown ? 1 : 0].entries = table;
}

void TCalibration::StoreCalTable(const CalTable& table, bool probeDown, uint32_t known) {
  std::lock_guard lock(m_);
  // Entries and mask change together, so no reader pairs new entries with an old mask. Stray high
  // bits are cut off, or the test for a complete table would fail.
  tables_[probeDown ? 1 : 0] = {table, known & kAllCalEntries};
}

TCalibration::TTable TCalibration::Copy(bool probe) const {
  std::lock_guard lock(m_);
  return tables_[probe ? 1 : 0];
}

CalEntry TCalibration::Entry(bool probe, int k) const {
  std::lock_guard lock(m_);
  return tables_[probe ? 1 : 0].entries[k];
}

CalTable TCalibration::Table(bool probe) const { return Copy(probe).entries; }

void TCalibration::SetKnownEntries(bool probe, uint32_t mask) {
  std::lock_guard lock(m_);
  tables_[probe ? 1 : 0].known = mask & kAllCalEntries;
}

uint32_t TCalibration::KnownEntries(bool probe) const {
  std::lock_guard lock(m_);
  return tables_[probe ? 1 : 0].known;
}

CalEntry TCalibration::CalLookup(bool probe, bool basicOff, double position) const {
  if (basicOff) return Entry(probe, kBasicEntry);
  // Interpolates whatever the known mask says, unlike ReadingEntry.
  return Interpolate(Copy(probe).entries, position);
}

CalEntry TCalibration::ReadingEntry(bool probe, bool basicOff, double position) const {
  const TTable t = Copy(probe);
  if (basicOff || t.known != kAllCalEntries) return t.entries[kBasicEntry];
  return Interpolate(t.entries, position);
}

CalEntry TCalibration::Interpolate(const CalTable& t, double position) const {
  const double* p = CalPos;
  // Written as a negation so that a NaN position also ends here.
  if (!(position > 0.0)) return t[0];
  if (!(position < p[kCalPoints - 1])) return t[kCalPoints - 1];
  // Finds the last point strictly below the position; a position exactly on point 5 gives 4.
  int c = kCalPoints - 1;
  while (!(position > p[c]) && c > 0) --c;
  // Up to two points above are used as well. In the last interval only one is left, and the curve
  // becomes a straight line.
  const int d = std::min(kCalPoints - 1 - c, 2);

  // Points that share a position (possible only with a clock of 30 MHz or
  // less) are merged into the first of them, so no weight divides by zero.
  int pts[3];
  int m = 0;
  for (int i = 0; i <= d; ++i) {
    bool shared = false;
    for (int j = 0; j < m; ++j) shared |= p[pts[j]] == p[c + i];
    if (!shared) pts[m++] = c + i;
  }
  double g = 0, o = 0;
  for (int i = 0; i < m; ++i) {
    double l = 1.0;
    // Lagrange weights, which sum to 1: for points at 1, 2 and 3 and a position of 1.5 they are
    // 0.375, 0.75 and -0.125. A single point left after merging keeps weight 1.
    for (int j = 0; j < m; ++j)
      if (j != i) l = (position - p[pts[j]]) * l / (p[pts[i]] - p[pts[j]]);
    const CalEntry& e = t[pts[i]];
    g += l * e.Gain;
    o += l * e.Offset;
  }
  return {static_cast<float>(g), static_cast<float>(o)};
}

}  // namespace selvane
