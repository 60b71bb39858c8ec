// SPDX-License-Identifier: GPL-3.0-or-later
// Which level a trace's dB figures are relative to: 1 Vrms at the meter's
// input (as measured), or the generator's output level, so a through
// connection reads 0 dB at any output. The probe's 20 dB need no term of
// their own: the 10:1 table already reads the level at the probe's tip.
// Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/trace_csv.h"

namespace selvane {

enum class TLevelReference { ReOneVolt, ReOutput };

// "dB re 1 V" or "dB re output", for the file's comment line.
const char* LevelReferenceText(TLevelReference ref);

// The reference a table's header field names: "re output" or "re 1 V" in
// any case ("Upper (dB re output)"); nullopt when it names neither.
std::optional<TLevelReference> ReferenceNamedIn(std::string_view field);

// The table's header line for that reference.
std::string TraceCsvHeaderFor(TLevelReference ref);

// Rows as measured (dB re 1 V) made relative to an output of `outputDbv`
// (dB re 1 Vrms) when `ref` asks for it; as they are otherwise. The overlay
// column takes its own output, `overlayDbv` (0 for an overlay whose output
// is not known: written as it stands).
void ApplyLevelReference(std::vector<TTraceRow>& rows, TLevelReference ref, double outputDbv);
void ApplyLevelReference(std::vector<TTraceRow>& rows, TLevelReference ref, double outputDbv, double overlayDbv);

}  // namespace selvane
