// SPDX-License-Identifier: GPL-3.0-or-later
// The texts in which frequencies, voltages and levels are shown.
// "." is the decimal separator whatever the locale. Pure; any thread.
#pragma once

#include <string>

namespace selvane {

// x rounded to at most `precision` significant digits and at most `decimals`
// decimals (whichever keeps fewer), half away from zero on its 18-digit decimal
// expansion, printed with exactly `decimals` decimals.
std::string Fixed(long double x, int precision, int decimals);

// Frequency in Hz with unit; `extra` adds decimals (1 for range ends and
// cursors, 2 for the generator frequency).
std::string FreqToText(int extra, double f);

// Voltage in volts with unit (mV or V).
std::string VoltToText(double v);

// Level in dB with unit; non-negative values get a leading blank.
std::string DbToText(double d);

// A level or margin in dB to 0.01 dB without unit ("-1.25", "0.00"): what
// rounds to zero has no sign.
std::string DbHundredths(double d);

}  // namespace selvane
