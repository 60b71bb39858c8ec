// Meter counts to dB: a straight line per input range and calibration
// frequency, interpolated along the frequency axis. The tables are written on
// the window thread and read by the tick, each value a whole 32-bit atomic.
#pragma once

#include <array>
#include <atomic>

namespace selvane {

inline constexpr int kCalPoints = 14;
// The entry used alone when the compensation is off, and by the readout.
inline constexpr int kBasicEntry = 7;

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
  // All 14 entries into CalX10 if probeDown, else CalX1.
  void StoreCalTable(const CalTable& table, bool probeDown);
  CalEntry Entry(bool probe, int k) const;
  CalTable Table(bool probe) const;
  // Gain and offset for one tick at `position` on the normalised axis.
  CalEntry CalLookup(bool probe, bool basicOff, double position) const;

  double CalPos[kCalPoints] = {};

 private:
  struct TAtomicEntry {
    std::atomic<float> Gain{0};
    std::atomic<float> Offset{0};
  };
  TAtomicEntry tables_[2][kCalPoints];  // [0] CalX1, [1] CalX10
};

}  // namespace selvane
