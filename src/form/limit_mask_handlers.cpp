// SPDX-License-Identifier: GPL-3.0-or-later
// "Load limit &mask..." and "Clea&r limit mask": a limit mask drawn on the
// graph, and the verdict of each complete live trace against it in the
// readout row. Window thread.
#include "form/main_form.h"
#include "graph/trace_points.h"
#include "values/scales.h"

namespace selvane {

std::string TMainForm::LoadLimitMask(const std::string& path) {
  auto mask = std::make_shared<TLimitMask>(ReadLimitMaskFile(path));
  if (!mask->error.empty()) return mask->error;
  FRAScreen->Mask.mask = std::move(mask);
  FRAScreen->Mask.file = path;
  Clearlimitmask1.Enabled = true;
  CheckMask();
  return "";
}

void TMainForm::Loadlimitmask1Click() {
  std::string path;
  if (!dialogs_.OpenMaskCsv(path)) return;
  const std::string why = LoadLimitMask(path);
  if (!why.empty()) ShowError(dialogs_, "Cannot load the limit mask from " + path + ":\r\n" + why);
}

void TMainForm::Clearlimitmask1Click() {
  FRAScreen->Mask = {};
  Clearlimitmask1.Enabled = false;
}

void TMainForm::CheckMask(bool sweepEnd) {
  // A trace still being swept has no verdict yet; the last one's stays
  // while the next sweep of Auto is drawn.
  SyncLiveOutputLevel();
  if (!sweepEnd && Engine.SweepActive) {
    ClearMaskVerdict();
    return;
  }
  const TChannel& live = FRAScreen->Channels[kLiveChannel];
  if (!live.Data || !IsCompleteTrace(*live.Data)) return;
  // The sweep's ends lie up to one generator step outside the nominal ones.
  UpdateMaskVerdict(*FRAScreen, TuningWordFreq(1));
}

void TMainForm::ClearMaskVerdict() {
  FRAScreen->Mask.verdict.clear();
  FRAScreen->Mask.pass = FRAScreen->Mask.fail = false;
}

}  // namespace selvane
