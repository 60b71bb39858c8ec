// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/signal_chain.h"

#include <cmath>
#include <numbers>

namespace selvane {

// Computes the coefficients that the inline Push runs on and reads back the ring it fills.
// DesignLowPass must come first: gain_ starts at zero, which would turn samples into zeros.
// PushRing leaves RingIndex on the oldest entry, and FirSum and Delayed count from there.
const double FirWeights[kRingSize] = {
    0.000152792781, 0.000621581286, 0.001547280076, 0.003121816262, 0.00553793071,  0.008960870844, 0.013496864668,
    0.019163052868, 0.025864124062, 0.033380566152, 0.041372168321, 0.049398323149, 0.056954099416, 0.063518419065,
    0.068608455048, 0.071832998454, 0.07293731368,  0.071832998454, 0.068608455048, 0.063518419065, 0.056954099416,
    0.049398323149, 0.041372168321, 0.033380566152, 0.025864124062, 0.019163052868, 0.013496864668, 0.008960870844,
    0.00553793071,  0.003121816262, 0.001547280076, 0.000621581286, 0.000152792781,
};

// A frequency of 0 gives minus infinity.
long double DemoResonanceDb(long double freqHz) {
  const long double b = freqHz / kDemoCentreHz;
  // 1 - (2 - 1/Q^2) b^2 + b^4 = |1 - b^2 + j b / Q|^2.
  return 20 * std::log10(b / std::sqrt(1 - (2 - static_cast<long double>(kDemoInvQSquared)) * b * b + b * b * b * b));
}

void TSignalChain::DesignLowPass() {
  const long double pi = std::numbers::pi_v<long double>;
  // Prewarps the bilinear transform, so the cut-off lands exactly on 1/100 of the sample rate.
  const long double k = 1 / std::tan(pi / 100);
  const long double damping[2] = {2 * std::cos(pi / 8), 2 * std::cos(3 * pi / 8)};
  long double gain = 1;
  for (int s = 0; s < 2; ++s) {
    const long double d = damping[s];
    const long double n = 1 / (k * k + d * k + 1);
    A1[s] = static_cast<double>(2 * (1 - k * k) * n);
    A2[s] = static_cast<double>((1 - d * k + k * k) * n);
    // 1 + A1 + A2 is 4n, so this product gives unity gain at DC.
    gain *= n;
  }
  FilterGain = gain;
  gain_ = static_cast<double>(gain);
}

void TSignalChain::PushRing(double v) {
  SampleRing[RingIndex] = v;
  if (++RingIndex == kRingSize) RingIndex = 0;
}

double TSignalChain::FirSum() const {
  // Oldest entry first: from RingIndex to the end, then from the start.
  double sum = 0;
  // Runs on across both loops: with RingIndex 2, slots 2..32 take weights 0..30 and slots 0 and 1
  // the last two.
  int k = 0;
  for (int j = RingIndex; j < kRingSize; ++j) sum += FirWeights[k++] * SampleRing[j];
  for (int j = 0; j < RingIndex; ++j) sum += FirWeights[k++] * SampleRing[j];
  return sum;
}

double TSignalChain::Delayed() const {
  // The newest entry is at RingIndex - 1; with RingIndex 2, -3 wraps to 30.
  int j = RingIndex - 5;
  if (j < 0) j += kRingSize;
  return SampleRing[j];
}

}  // namespace selvane
