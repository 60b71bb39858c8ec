// SPDX-License-Identifier: GPL-3.0-or-later
// The baseline level of a trace: the mean of the values in the most populated
// 0.1 dB bins (those within 90 % of the top count). Pure.
#pragma once

#include <cstdint>

#include "graph/ch_buffer.h"

namespace selvane {

// In trace units (dB x 100000); 0 for an empty trace or a span of 119.9 dB or more.
int32_t BaselineOf(const TChArray& values);

}  // namespace selvane
