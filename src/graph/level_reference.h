// SPDX-License-Identifier: GPL-3.0-or-later
// Which level a trace's dB figures are relative to: 1 Vrms at the meter's
// input (as measured), or the generator's output level, so a through
// connection reads 0 dB at any output. The probe's 20 dB need no term of
// their own: the 10:1 table already reads the level at the probe's tip.
// Pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "graph/trace_csv.h"

namespace selvane {

enum class TLevelReference { ReOneVolt, ReOutput };

// "dB re 1 V" or "dB re output", for the file's comment line.
const char* LevelReferenceText(TLevelReference ref);

// The table's header line for that reference.
std::string TraceCsvHeaderFor(TLevelReference ref);

// Rows as measured (dB re 1 V) made relative to an output of `outputDbv`
// (dB re 1 Vrms) when `ref` asks for it; as they are otherwise.
void ApplyLevelReference(std::vector<TTraceRow>& rows, TLevelReference ref, double outputDbv);

}  // namespace selvane
