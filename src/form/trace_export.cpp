// SPDX-License-Identifier: GPL-3.0-or-later
#include "form/trace_export.h"

#include <cmath>
#include <limits>

#include "engine/output_level.h"
#include "form/main_form.h"
#include "graph/trace_table.h"

namespace selvane {

std::string CalibrationStateText(TMainForm& form, bool throughMeter) {
  return CalibrationStateText(form, throughMeter, form.ProbeBtn.IsDown());
}

std::string CalibrationStateText(TMainForm& form, bool throughMeter, bool probe) {
  if (!throughMeter) return "Demo";
  if (probe ? form.MeterCal().CalX10Pending : form.MeterCal().CalX1Pending) return "measured, not saved";
  // The tick interpolates only a complete table of the input in use.
  if (!form.Compensationoff1.Enabled || !form.Engine.Cal.Complete(probe)) return "basic conversion only";
  if (form.Compensationoff1.Checked) return "off";
  return "from the meter";
}

TTraceMetadata ExportMetadata(TMainForm& form, const std::vector<TTraceRow>& rows, TLevelReference ref,
                              const std::string& compensation) {
  TTraceMetadata m;
  m.program = std::string("Selvane ") + SELVANE_VERSION;
  // The rows' own sweep, not the markers': a finished trace stays where it was measured.
  if (!rows.empty()) {
    m.startHz = rows.front().freq;
    m.stopHz = rows.back().freq;
  }
  m.points = rows.size();
  const bool live = !rows.empty() && rows.front().live;
  const size_t sweepPoints = SpanOf(form.FRAScreen->Channels[live ? 0 : 1]).sweepPoints;
  m.sweepSeconds = sweepPoints > 0 ? static_cast<int>((sweepPoints - 1) / 20) : 0;
  // The conditions the live trace was measured at, which the controls may
  // have left since (an overlay's are not known: the controls' are written).
  const TMainForm::TMeasuringConditions c = live ? form.TraceConditions()
                                                 : TMainForm::TMeasuringConditions{form.SineGaugeBar.Position,
                                                                                   form.ProbeBtn.IsDown()};
  m.outputVrms = CodeToVrms(c.levelCode, form.Engine.Intercept, form.Engine.MaxSine);
  // The overlay alone is written relative to its own output level: that
  // level is the one named, or "unknown" for an overlay from a table that
  // named none (never the slider's, which it was not measured at).
  const int32_t overlayOut = form.FRAScreen->Channels[kOverlayChannel].OutputLevel;
  if (!live && !rows.empty())
    m.outputVrms = overlayOut != kEmptyPoint ? std::pow(10.0, overlayOut / 100000.0 / 20)
                                             : std::numeric_limits<double>::quiet_NaN();
  m.probe = c.probe;
  m.compensation = !form.CompOnBtn.IsDown() ? "off" : compensation.empty() ? "on" : compensation;
  // A live trace knows whether it went through the meter, whatever is
  // plugged in now.
  // The conversion the trace was measured with, for its own probe setting.
  const bool throughMeter = live ? form.FRAScreen->Channels[kLiveChannel].ThroughMeter.load()
                                 : form.Engine.Selgen.Present() && form.Engine.Selmet.Present();
  m.calibration = throughMeter && !c.calibration.empty() ? c.calibration
                                                         : CalibrationStateText(form, throughMeter, c.probe);
  m.levelReference = LevelReferenceText(ref);
  return m;
}

std::string TraceExportText(TMainForm& form, const std::string& date, TLevelReference ref,
                            const std::string& compensation) {
  std::vector<TTraceRow> rows = TraceRows(*form.FRAScreen);
  TTraceMetadata m = ExportMetadata(form, rows, ref, compensation);
  m.date = date;
  // Each column relative to the output its own trace was measured at.
  const int32_t overlayOut = form.FRAScreen->Channels[kOverlayChannel].OutputLevel;
  ApplyLevelReference(rows, ref,
                      CodeToDbv(form.TraceConditions().levelCode, form.Engine.Intercept, form.Engine.MaxSine),
                      overlayOut == kEmptyPoint ? 0.0 : overlayOut / 100000.0);
  return TraceMetadataText(m) + TraceCsvText(rows, TraceCsvHeaderFor(ref));
}

void TMainForm::UpdateStatusLine() {
  const bool both = Engine.Selgen.Present() && Engine.Selmet.Present();
  // While records move, what the tables hold is about to change; a close
  // asked for meanwhile waits for a save, and says so.
  const bool moving = MeterCal().Transferring();
  const std::string calibration = !moving                ? CalibrationStateText(*this, both)
                                  : !MeterCal().Saving() ? "reading from the meter"
                                  : closeDeferred_       ? "writing to the meter, then closing"
                                                         : "writing to the meter";
  StatusLine.SetState({Engine.Selgen.Present(), Engine.Selmet.Present(), calibration, ProbeBtn.IsDown(),
                       Engine.MeterSilent(), moving});
}

}  // namespace selvane
