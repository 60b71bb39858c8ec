// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/cal_lookup.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "values/scales.h"

namespace selvane {

const float CalFreqs[kCalPoints] = {10,   20,    40,     80,      160,     320,     1000,
                                    9800, 95000, 930000, 1900000, 3700000, 7500000, 15000000};

void TCalibration::SetBasicCalDefaults() {
  const float gain = std::bit_cast<float>(uint32_t{0x3d2d2182});
  const float offset = std::bit_cast<float>(uint32_t{0xc2d74481});
  tables_[0][kBasicEntry].Gain = gain;
  tables_[0][kBasicEntry].Offset = offset;
  tables_[1][kBasicEntry].Gain = gain;
  tables_[1][kBasicEntry].Offset = static_cast<float>(tables_[0][kBasicEntry].Offset.load() + 20.0);
}

void TCalibration::ComputeCalPos() {
  for (int k = 0; k < kCalPoints; ++k) CalPos[k] = FreqToPos(QuantizeFreq(CalFreqs[k]));
}

void TCalibration::StoreCalTable(const CalTable& table, bool probeDown) {
  TAtomicEntry* t = tables_[probeDown ? 1 : 0];
  for (int k = 0; k < kCalPoints; ++k) {
    t[k].Gain = table[k].Gain;
    t[k].Offset = table[k].Offset;
  }
}

CalEntry TCalibration::Entry(bool probe, int k) const {
  const TAtomicEntry& e = tables_[probe ? 1 : 0][k];
  return {e.Gain.load(std::memory_order_relaxed), e.Offset.load(std::memory_order_relaxed)};
}

CalTable TCalibration::Table(bool probe) const {
  CalTable t;
  for (int k = 0; k < kCalPoints; ++k) t[k] = Entry(probe, k);
  return t;
}

void TCalibration::SetKnownEntries(bool probe, uint32_t mask) { known_[probe ? 1 : 0] = mask & kAllCalEntries; }

uint32_t TCalibration::KnownEntries(bool probe) const { return known_[probe ? 1 : 0].load(); }

CalEntry TCalibration::CalLookup(bool probe, bool basicOff, double position) const {
  const double* p = CalPos;
  if (basicOff) return Entry(probe, kBasicEntry);
  if (!(position > 0.0)) return Entry(probe, 0);
  if (!(position < p[kCalPoints - 1])) return Entry(probe, kCalPoints - 1);
  int c = kCalPoints - 1;
  while (!(position > p[c]) && c > 0) --c;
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
    for (int j = 0; j < m; ++j)
      if (j != i) l = (position - p[pts[j]]) * l / (p[pts[i]] - p[pts[j]]);
    const CalEntry e = Entry(probe, pts[i]);
    g += l * e.Gain;
    o += l * e.Offset;
  }
  return {static_cast<float>(g), static_cast<float>(o)};
}

}  // namespace selvane
