// SPDX-License-Identifier: GPL-3.0-or-later
// The text of an exported trace table: the "#" lines that say how it was
// measured, the header line and the rows, from the main form's state. The
// window's "&Export trace..." and the sweep command write it alike, so both
// files of one sweep are the same. Window thread.
#pragma once

#include <string>
#include <vector>

#include "graph/level_reference.h"
#include "graph/trace_metadata.h"

namespace selvane {

class TMainForm;

// What the meter's tables are as the trace was measured: "measured, not
// saved" (a calibration not yet written), "basic conversion only" (no
// complete table read for the input in use), "off" (the user turned it off),
// "from the meter", or "Demo" for a trace not measured through the meter.
// The status line says the same of the instruments claimed now.
std::string CalibrationStateText(TMainForm& form, bool throughMeter);
// The same for the input `probe` names.
std::string CalibrationStateText(TMainForm& form, bool throughMeter, bool probe);

// The metadata of `rows` (TraceRows of the form's graph); `compensation`
// names where the compensation came from when it is on ("on" when empty).
TTraceMetadata ExportMetadata(TMainForm& form, const std::vector<TTraceRow>& rows, TLevelReference ref,
                              const std::string& compensation = "");

// The whole file; `date` is written as it stands.
std::string TraceExportText(TMainForm& form, const std::string& date, TLevelReference ref = TLevelReference::ReOneVolt,
                            const std::string& compensation = "");

}  // namespace selvane
