// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/output_level.h"

#include <cmath>

#include "values/scales.h"
#include "values/value_texts.h"

namespace selvane {

// Maps level codes to volts and back along one straight line: the Vrms, dB and text forms all
// build on CodeToAmplitude, and LevelToCode solves the same line for the code.
long double CodeToAmplitude(int code, float intercept, float maxSine) {
  return intercept + (static_cast<long double>(maxSine) - intercept) * code / 255;
}

int LevelToCode(double v, float intercept, float maxSine) {
  const long double span = static_cast<long double>(maxSine) - intercept;
  if (span == 0) return 0;  // refused when the settings are read; never divide by it
  // With intercept 0 and maxSine 2, 1 Vrms gives 1.414 * 255 / 2 = 180.3, hence code 180.
  const long double x = (v * kSqrt2 - intercept) * 255 / span;
  int code = RoundInt(static_cast<double>(x));
  // x is tested beside code, so the clamp holds even where x lies outside the range of int.
  if (x < 0 || code < 0) code = 0;
  if (x > 255 || code > 255) code = 255;
  return code;
}

double CodeToVrms(int code, float intercept, float maxSine) {
  return static_cast<double>(CodeToAmplitude(code, intercept, maxSine) / kSqrt2);
}

double CodeToDbv(int code, float intercept, float maxSine) {
  return 20 * std::log10(CodeToVrms(code, intercept, maxSine));
}

std::string OutputLevelText(int code, float intercept, float maxSine) {
  return "Output: " + Fixed(CodeToAmplitude(code, intercept, maxSine) / kSqrt2, 5, 2) + " Vrms";
}

}  // namespace selvane
