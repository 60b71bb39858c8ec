// The meter's filter: a fourth-order Butterworth low-pass (cut-off at 1/100
// of the sample rate) as two second-order sections, every tenth output kept in
// a 33-entry ring, smoothed by a 33-term FIR. The demo path shares the ring.
// Timer thread only.
#pragma once

#include <cstdint>

namespace selvane {

inline constexpr int kRingSize = 33;
extern const double FirWeights[kRingSize];

class TSignalChain {
 public:
  void DesignLowPass();
  // x: one 12-bit sample, 0..4095.
  void FilterPush(uint16_t x);
  // Writes v at RingIndex and advances it.
  void PushRing(double v);
  // The FIR over the ring, oldest entry first.
  double FirSum() const;
  // The entry written four ticks before the newest.
  double Delayed() const;

  long double FilterGain = 0;
  double A1[2] = {0, 0}, A2[2] = {0, 0};  // feedback coefficients of sections 1 and 2
  double S1[2] = {0, 0}, S2[2] = {0, 0};  // section states (transposed direct form II)
  int32_t DecimationCounter = 0;
  double SampleRing[kRingSize] = {};
  int32_t RingIndex = 0;
};

}  // namespace selvane
