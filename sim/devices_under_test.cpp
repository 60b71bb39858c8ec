// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/devices_under_test.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/signal_chain.h"

namespace selvane::sim {

// Gives each simulated device's complex voltage ratio, computed from its formula at the frequency
// asked for. GainDb works on any device through Response and returns minus infinity for a zero
// magnitude without taking its logarithm. The classes stay private to this file and are handed out
// by the Make functions as shared pointers to const; they hold nothing but their construction
// parameters, so a reader can finish with one device after another has taken its place.
double IDeviceUnderTest::GainDb(double freqHz) const {
  const double m = std::abs(Response(freqHz));
  return m > 0 ? 20 * std::log10(m) : -std::numeric_limits<double>::infinity();
}

namespace {

using Complex = std::complex<double>;

class TThrough : public IDeviceUnderTest {
 public:
  Complex Response(double) const override { return 1.0; }
  std::string Name() const override { return "Through connection"; }
};

// The Demo's curve as it reads at 1 Vrms out: its resonance, lowered by the
// Demo's offset. (The Demo scales its dB figures with the output level, which
// no device does; at 1 Vrms the two agree.)
class TDemoResonance : public IDeviceUnderTest {
 public:
  Complex Response(double f) const override {
    // j b / (1 - b^2 + j b / Q): |H|^2 = b^2 / (1 - (2 - 1/Q^2) b^2 + b^4).
    const double b = f / kDemoCentreHz;
    const double invQ = std::sqrt(kDemoInvQSquared);
    // At the centre b = 1, the real part vanishes and the ratio is Q times the offset factor; with
    // 1/Q^2 = 0.001, Q is about 31.6, or 30 dB above the offset. Far below the centre the
    // magnitude follows b, far above it 1/b, which gives the 20 dB per decade.
    return std::pow(10.0, kDemoOffsetDb / 20) * Complex(0, b) / Complex(1 - b * b, b * invQ);
  }
  std::string Name() const override { return "Demo resonance, 10 kHz"; }
};

class TRcLowPass : public IDeviceUnderTest {
 public:
  explicit TRcLowPass(double corner) : corner_(corner) {}
  // At the corner this is 1 / (1 + j): magnitude 0.707, or -3 dB, with 45 degrees of lag.
  Complex Response(double f) const override { return 1.0 / Complex(1, f / corner_); }
  std::string Name() const override { return "RC low-pass, " + HzText(corner_); }
  // Rounds to whole units: 10000 gives "10 kHz" and 999 gives "999 Hz". Static and public because
  // TRlcBandPass uses it too.
  static std::string HzText(double f) {
    return f >= 1000 ? std::to_string(static_cast<int>(std::lround(f / 1000))) + " kHz"
                     : std::to_string(static_cast<int>(std::lround(f))) + " Hz";
  }

 private:
  double corner_;
};

class TRlcBandPass : public IDeviceUnderTest {
 public:
  TRlcBandPass(double centre, double q) : centre_(centre), q_(q) {}
  Complex Response(double f) const override {
    // Also keeps centre_ / f below from dividing by zero.
    if (f <= 0) return 0.0;  // a series capacitor blocks DC
    // The bracket is 0 at the centre, so the gain there is 1. The -3 dB edges lie where q_ times
    // the bracket is -1 or 1: for 10 kHz and Q 2 about 7808 and 12808 Hz, which is 10000 / 2
    // apart.
    return 1.0 / Complex(1, q_ * (f / centre_ - centre_ / f));
  }
  std::string Name() const override {
    char q[16];
    // %g drops trailing zeros, so 2 prints as "2"; its longest output fits the 16 bytes.
    std::snprintf(q, sizeof q, "%g", q_);
    return "RLC band-pass, " + TRcLowPass::HzText(centre_) + ", Q " + q;
  }

 private:
  double centre_, q_;
};

class TAttenuator : public IDeviceUnderTest {
 public:
  Complex Response(double) const override { return 0.1; }
  std::string Name() const override { return "20 dB attenuator"; }
};

}  // namespace

std::shared_ptr<const IDeviceUnderTest> MakeThrough() { return std::make_shared<TThrough>(); }
std::shared_ptr<const IDeviceUnderTest> MakeDemoResonance() { return std::make_shared<TDemoResonance>(); }
std::shared_ptr<const IDeviceUnderTest> MakeRcLowPass(double cornerHz) {
  return std::make_shared<TRcLowPass>(cornerHz);
}
std::shared_ptr<const IDeviceUnderTest> MakeRlcBandPass(double centreHz, double q) {
  return std::make_shared<TRlcBandPass>(centreHz, q);
}
std::shared_ptr<const IDeviceUnderTest> MakeAttenuator20Db() { return std::make_shared<TAttenuator>(); }

std::vector<std::shared_ptr<const IDeviceUnderTest>> StandardDevices() {
  // The defaults apply here: a 1 kHz corner, and a 10 kHz centre with Q 2.
  return {MakeThrough(), MakeDemoResonance(), MakeRcLowPass(), MakeRlcBandPass(), MakeAttenuator20Db()};
}

}  // namespace selvane::sim
