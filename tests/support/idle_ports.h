// SPDX-License-Identifier: GPL-3.0-or-later
// Stand-ins for a claimed instrument that never answers: every transfer
// fails. For tests that need an instrument present but none of its transfers.
// Stateless, so one instance serves every test and thread.
#pragma once

#include "link/instrument_ports.h"

namespace selvane::test {

class TIdleGenerator : public IGeneratorPort {
 public:
  bool SendWord(uint32_t) override { return false; }
};

class TIdleMeter : public IMeterPort {
 public:
  size_t InputReportLength() override { return 0; }
  size_t FeatureReportLength() override { return 0; }
  size_t ReadInputReport(uint8_t*, size_t) override { return 0; }
  bool SendFeature(const uint8_t*, size_t) override { return false; }
  size_t ReadFeature(uint8_t*, size_t) override { return 0; }
};

inline TIdleGenerator& IdleGenerator() {
  static TIdleGenerator g;
  return g;
}

inline TIdleMeter& IdleMeter() {
  static TIdleMeter m;
  return m;
}

}  // namespace selvane::test
