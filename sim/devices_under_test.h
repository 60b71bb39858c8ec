// SPDX-License-Identifier: GPL-3.0-or-later
// Devices under test for the virtual bench: each is its exact complex
// response H(f), output voltage over input voltage at f Hz. Immutable once
// made, so the meter may evaluate one on the timer thread while the window
// thread swaps in another.
#pragma once

#include <complex>
#include <memory>
#include <string>
#include <vector>

namespace selvane::sim {

class IDeviceUnderTest {
 public:
  virtual ~IDeviceUnderTest() = default;
  virtual std::complex<double> Response(double freqHz) const = 0;
  virtual std::string Name() const = 0;
  // |H(f)| in dB; -inf where the response is zero.
  double GainDb(double freqHz) const;
};

std::shared_ptr<const IDeviceUnderTest> MakeThrough();
// The Demo's curve at 1 Vrms out: the engine's simulated resonance (10 kHz,
// 1/Q^2 = 0.001, 20 dB per decade on both sides), +10 dB at the peak.
std::shared_ptr<const IDeviceUnderTest> MakeDemoResonance();
// First-order RC low-pass with its -3 dB corner at cornerHz.
std::shared_ptr<const IDeviceUnderTest> MakeRcLowPass(double cornerHz = 1000);
// Series RLC, output across R: unity at centreHz, bandwidth centreHz / q.
std::shared_ptr<const IDeviceUnderTest> MakeRlcBandPass(double centreHz = 10000, double q = 2);
// A resistive 20 dB attenuator.
std::shared_ptr<const IDeviceUnderTest> MakeAttenuator20Db();

// One of each, in the order the bench panel lists them.
std::vector<std::shared_ptr<const IDeviceUnderTest>> StandardDevices();

}  // namespace selvane::sim
