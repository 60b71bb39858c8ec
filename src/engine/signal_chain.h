// SPDX-License-Identifier: GPL-3.0-or-later
// The meter's filter: a fourth-order Butterworth low-pass (cut-off at 1/100
// of the sample rate) as two second-order sections, every tenth output kept in
// a 33-entry ring, smoothed by a 33-term FIR. The demo path shares the ring.
// Timer thread only.
#pragma once

#include <cstdint>

namespace selvane {

inline constexpr int kRingSize = 33;

// The Demo's simulated resonance: a second-order band-pass at 10 kHz with
// 1/Q^2 = 0.001 (Q 31.6), +30 dB at its centre and 20 dB per decade on both
// sides, read 20 dB lower at 1 Vrms out (+10 dB at the top, -80 dB at 10 Hz).
// The bench's "Demo resonance" device is this curve at 1 Vrms.
inline constexpr double kDemoCentreHz = 10000;
inline constexpr double kDemoInvQSquared = 0.001;
inline constexpr double kDemoOffsetDb = -20;
// The resonance's response in dB at freqHz (before the output level and the
// offset are applied). Any thread.
long double DemoResonanceDb(long double freqHz);

extern const double FirWeights[kRingSize];

class TSignalChain {
 public:
  void DesignLowPass();
  // x: one 12-bit sample, 0..4095. Inline: it runs 54 times a tick.
  void FilterPush(uint16_t x) { Push(x); }
  // The same for any value (counts): what a model of the chain feeds it.
  void Push(double x) {
    // Doubles throughout: x87 extended arithmetic here would double the cost
    // of a tick for no visible gain in a 12-bit reading.
    const double t = x * gain_;
    const double y1 = t + S1[0];
    S1[0] = S2[0] - A1[0] * y1 + 2 * t;
    S2[0] = t - A2[0] * y1;
    const double y2 = y1 + S1[1];
    S1[1] = S2[1] - A1[1] * y2 + 2 * y1;
    S2[1] = y1 - A2[1] * y2;
    if (--DecimationCounter > 0) return;
    DecimationCounter = 10;
    PushRing(y2);
  }
  // Writes v at RingIndex and advances it.
  void PushRing(double v);
  // The next sample pushed writes the ring: the phase of the writes against
  // the ticks starts the same way every time this is called.
  void RestartDecimation() { DecimationCounter = 1; }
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

 private:
  double gain_ = 0;  // FilterGain as a double, for the per-sample work
};

}  // namespace selvane
