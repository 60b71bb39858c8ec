// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/virtual_generator.h"

#include <algorithm>
#include <cmath>

#include "values/scales.h"

namespace selvane::sim {

bool TVirtualGenerator::SendFeature(const uint8_t* buf, size_t len) {
  if (len < kFeatureReportLength || buf[0] != 0) return false;
  // The middle byte of the word comes last on the wire: 0x200400 arrives as 00 20 00 04.
  Apply(static_cast<uint32_t>(buf[1]) << 16 | static_cast<uint32_t>(buf[3]) << 8 | buf[2]);
  return true;
}

size_t TVirtualGenerator::ReadFeature(uint8_t*, size_t) { return 0; }
size_t TVirtualGenerator::ReadInputReport(uint8_t*, size_t) { return 0; }

void TVirtualGenerator::Apply(uint32_t word) {
  std::lock_guard lock(mutex_);
  TGeneratorState& s = state_;
  ++s.words;
  const uint32_t kind = (word >> 16) & 0xFF;
  // Each command owns the highest set bit of byte 1.
  if (kind & 0x80) {
    // A step relative to the present tuning word, stored with a bias of 0x400000: 0xC00001 gives
    // +1, 0xBFFFFF gives -1.
    const int32_t d = static_cast<int32_t>(word & 0x7FFFFF) - 0x400000;
    // Unsigned addition and the mask wrap the result within 28 bits, so -1 from 0 gives 0xFFFFFFF.
    s.tuningWord = (s.tuningWord + static_cast<uint32_t>(d)) & 0xFFFFFFF;
  } else if (kind & 0x40) {
    // Sets the upper 20 bits and clears the lower 8: 0x412345 gives 0x1234500.
    s.tuningWord = (word & 0xFFFFF) << 8;
  } else if (kind & 0x20) {
    if (word == 0x200400) s.setupSeen = true;
    else ++s.unknownWords;
  } else if (kind & 0x10) {
    if ((word & 0xFFFF) == 0x2100 && (kind == 0x10 || kind == 0x1C)) {
      ++s.stopWords;
      s.lastStop1Init = kind == 0x1C;
      s.running = false;
    } else {
      ++s.unknownWords;
    }
  } else if (kind & 0x04) {
    // The low byte takes effect even if the word is also counted as unknown: 0x0401FF sets code
    // 255.
    s.levelCode = static_cast<int>(word & 0xFF);
    if (word & 0xFF00 || kind != 0x04) ++s.unknownWords;
  } else if (kind == 0x02 || kind == 0x01) {
    if (word & 0xFFFF) ++s.unknownWords;
    else ++s.stopWords;
    s.running = false;
  } else if (kind == 0 && (word & 0xFFFE) == 0) {
    s.running = (word & 1) != 0;
  } else {
    ++s.unknownWords;
  }
}

void TVirtualGenerator::PowerOn() {
  std::lock_guard lock(mutex_);
  state_ = TGeneratorState{};
}

TGeneratorState TVirtualGenerator::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

// The caller holds mutex_, which is not recursive; Output therefore calls this rather than
// TrueClockHz.
double TVirtualGenerator::TrueClockLocked() const { return ClockHz() * (1 + clockPpm_ * 1e-6); }

double TVirtualGenerator::TrueClockHz() const {
  std::lock_guard lock(mutex_);
  return TrueClockLocked();
}

TGeneratorOutput TVirtualGenerator::Output() const {
  std::lock_guard lock(mutex_);
  TGeneratorOutput out;
  out.freqHz = TrueClockLocked() * (state_.tuningWord / TuningScale);
  if (state_.running && state_.tuningWord != 0) {
    // Linear in the code between the two ends: by default code 255 gives 2.55 V peak, about 1.803
    // V rms. A negative intercept can put low codes below zero, hence the clamp.
    const double peak = intercept_ + (maxSine_ - intercept_) * state_.levelCode / 255;
    out.vrms = std::max(0.0, peak) / std::sqrt(2.0);
  }
  return out;
}

void TVirtualGenerator::SetClockErrorPpm(double ppm) {
  std::lock_guard lock(mutex_);
  clockPpm_ = ppm;
}

void TVirtualGenerator::SetLevelLaw(double interceptVpeak, double maxSineVpeak) {
  std::lock_guard lock(mutex_);
  intercept_ = interceptVpeak;
  maxSine_ = maxSineVpeak;
}

}  // namespace selvane::sim
