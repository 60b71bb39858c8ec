// SPDX-License-Identifier: GPL-3.0-or-later
// The generator's level code (0..255) against its output voltage: the
// amplitude is linear in the code between Intercept (code 0) and MaxSine
// (code 255), in volts peak. Pure.
#pragma once

#include <string>

namespace selvane {

inline constexpr long double kSqrt2 = 1.41421356237L;

// Output amplitude in volts peak for a level code.
long double CodeToAmplitude(int code, float intercept, float maxSine);
// The code for an output of v Vrms, clamped to 0..255.
int LevelToCode(double v, float intercept, float maxSine);
// The output in Vrms for a level code, and as a level in dB re 1 Vrms.
double CodeToVrms(int code, float intercept, float maxSine);
double CodeToDbv(int code, float intercept, float maxSine);
// "Output: 1.00 Vrms".
std::string OutputLevelText(int code, float intercept, float maxSine);

}  // namespace selvane
