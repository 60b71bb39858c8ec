// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual "Selgen": decodes every command word it receives into its
// state and produces a sine whose frequency and amplitude follow from that
// state, with its own true clock and level law. Words arrive on whatever
// thread the controller sends them from (the timer thread, the window thread
// at close); the bench and tests read the state from any thread. A mutex
// serialises both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "sim/virtual_bus.h"

namespace selvane::sim {

struct TGeneratorState {
  bool running = false;        // the last run word was 1
  int levelCode = 0;           // 0..255
  uint32_t tuningWord = 0;     // 28 bits
  bool setupSeen = false;      // CmdSetup since power-on
  int stopWords = 0;           // stop words since power-on (any of the three)
  bool lastStop1Init = false;  // the last first stop word was the 0x1C form
  int unknownWords = 0;        // words that match no command
  uint64_t words = 0;          // every word received since power-on
};

// What reaches the device under test, as the generator produces it now.
struct TGeneratorOutput {
  double freqHz = 0;  // true clock x n / 2^28
  double vrms = 0;    // 0 while not running or with no tuning word
};

class TVirtualGenerator : public IVirtualDevice {
 public:
  static constexpr size_t kFeatureReportLength = 4;

  // One 4-byte report (report ID 0, bits 16..23, 0..7, 8..15 of the word);
  // false, changing nothing, for a short buffer or another report ID.
  bool SendFeature(const uint8_t* buf, size_t len) override;
  size_t ReadFeature(uint8_t* buf, size_t len) override;      // never answers
  size_t ReadInputReport(uint8_t* buf, size_t len) override;  // never answers

  // The effect of one 24-bit word.
  void Apply(uint32_t word);
  // Back to the state of a freshly powered generator (plugged in again);
  // also what an unplug leaves: with its USB power gone it puts out nothing.
  void PowerOn();

  TGeneratorState State() const;
  TGeneratorOutput Output() const;
  // The true clock is the configured Clock this many parts per million off.
  void SetClockErrorPpm(double ppm);
  // The true level law: V peak at code 0 and at code 255.
  void SetLevelLaw(double interceptVpeak, double maxSineVpeak);
  double TrueClockHz() const;

 private:
  double TrueClockLocked() const;

  mutable std::mutex mutex_;
  TGeneratorState state_;
  double clockPpm_ = 0;
  double intercept_ = 0.033, maxSine_ = 2.55;
};

}  // namespace selvane::sim
