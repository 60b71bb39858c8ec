// SPDX-License-Identifier: GPL-3.0-or-later
// Trace tables: "E&xport trace..." writes the live trace and the overlay to
// a CSV file, "&Load overlay..." reads one into the overlay and keeps it as
// a reference trace too. Window thread.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

#include "form/main_form.h"
#include "form/trace_export.h"
#include "graph/picture_files.h"
#include "graph/trace_csv.h"
#include "graph/trace_points.h"
#include "graph/trace_table.h"
#include "values/scales.h"

namespace selvane {

void TMainForm::Exporttrace1Click() {
  UpdateTraceTools();
  if (!Exporttrace1.Enabled) return;
  std::string path;
  if (!dialogs_.SaveTraceCsv(path)) return;
  SyncLiveOutputLevel();
  const std::string text = TraceExportText(*this, UtcDateText(std::time(nullptr)), FRAScreen->Reference);
  std::string why;
  if (!WriteFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()), why))
    ShowError(dialogs_, "Cannot save the trace to " + path + ":\r\n" + why);
}

void TMainForm::Loadoverlay1Click() {
  std::string path;
  if (!dialogs_.OpenTraceCsv(path)) return;
  const TTraceCsvRead table = ReadTraceCsvFile(path);
  TOverlayFit fit;
  if (table.error.empty())
    fit = FitOntoSweep(table.points, {FRAScreen->Markers[kStartMarker].Pos, FRAScreen->Markers[kStopMarker].Pos,
                                      static_cast<size_t>(Engine.TraceLength()), 0});
  // Levels relative to an output the file does not name cannot be placed on
  // either axis: shown as they stand they would read as levels re 1 V.
  const std::string unplaced = table.reOutput && !table.outputDbv
                                   ? "its levels are relative to an output level that it does not name."
                                   : "";
  const std::string& why = !table.error.empty() ? table.error : !unplaced.empty() ? unplaced : fit.error;
  if (!why.empty()) {
    ShowError(dialogs_, "Cannot load the overlay from " + path + ":\r\n" + why);
    return;
  }
  // Only this thread reads the overlay (the tick never does), so it is
  // replaced without the engine hold and a running sweep loses no tick.
  // A table that names the output it was measured at keeps it, its levels
  // as measured (dB re 1 V); one that does not is shown as it stands.
  const int32_t output = table.outputDbv ? RoundInt(*table.outputDbv * 100000) : kEmptyPoint;
  if (table.reOutput && output != kEmptyPoint) {
    constexpr int32_t kLimit = 100000000;  // +/-1000 dB, what a trace holds
    for (size_t j = 0; j < fit.data->Size(); ++j)
      if (const int32_t v = fit.data->Get(j); v != kEmptyPoint)
        fit.data->Set(j, std::clamp(v + output, -kLimit, kLimit));
  }
  Engine.OverlayBuf = fit.data;
  TChannel& overlay = FRAScreen->Channels[kOverlayChannel];
  overlay.Data = Engine.OverlayBuf;
  SetSpan(overlay, fit.span, LengthOf(fit.data));
  overlay.OutputLevel = output;
  overlayFile_ = path;
  AddReference(path.substr(path.find_last_of('/') + 1), fit.data, fit.span, output);
  OvrOnBtn.Enabled = true;
  OvrOnBtn.Down = true;
  OvrOnBtnClick();
  UpdateTraceTools();
}

}  // namespace selvane
