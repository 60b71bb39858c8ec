// SPDX-License-Identifier: GPL-3.0-or-later
// The level reference: "dB re &1 V" (as measured at the meter) or "dB re
// &output" (relative to the generator's output level the trace was measured
// at). Every trace keeps its points as measured; only what is shown and
// written moves. Window thread.
#include "config/level_reference_setting.h"
#include "engine/output_level.h"
#include "form/main_form.h"
#include "values/scales.h"

namespace selvane {

void TMainForm::SyncLiveOutputLevel() {
  // The conditions of the trace as measured, not the slider's: a finished
  // trace keeps the level it was measured at when the slider moves.
  const double dbv = CodeToDbv(TraceConditions().levelCode, Engine.Intercept, Engine.MaxSine);
  FRAScreen->Channels[kLiveChannel].OutputLevel = RoundInt(dbv * 100000);
}

void TMainForm::ShowLevelReference(TLevelReference ref) {
  FRAScreen->Reference = ref;
  LevelReOneVolt1.Checked = ref == TLevelReference::ReOneVolt;
  LevelReOutput1.Checked = ref == TLevelReference::ReOutput;
  SyncLiveOutputLevel();
  CheckMask();
}

void TMainForm::LevelReference1Click(TLevelReference ref) {
  const bool changed = FRAScreen->Reference != ref;
  ShowLevelReference(ref);
  if (!changed || SettingsPath.empty()) return;
  std::string why;
  if (!SaveLevelReferenceSetting(SettingsPath, ref, why))
    ShowError(dialogs_, "Cannot keep the level reference in " + SettingsPath + ":\r\n" + why);
}

}  // namespace selvane
