// SPDX-License-Identifier: GPL-3.0-or-later
// The main form's calibration handlers: the records at the meter's claim,
// the three items of the "&Utilities" menu. Window thread.
#include "form/main_form.h"

namespace selvane {

void TMainForm::LoadCalibration() { meterCal_.LoadCalibration(); }

void TMainForm::SaveCalibration() { meterCal_.SaveCalibration(); }

void TMainForm::CloseIfDeferred() {
  if (!closeDeferred_ || meterCal_.Saving()) return;
  closeDeferred_ = false;
  // Posted, so the close comes once the transfer's handlers have returned.
  if (OnCloseAgain) post_.PostCall(OnCloseAgain);
}

void TMainForm::Savecalibrationdata1Click() { SaveCalibration(); }

void TMainForm::Calibration1Click() {
  // Messages processed during a transfer or the procedure may reach here.
  if (meterCal_.Transferring() || CalibrDialog.Showing()) return;
  if (CalibrDialog.ShowModal() != TModalResult::OK) return KeepCancelledCalibration();
  meterCal_.TableMeasured(CalibrDialog.MeasuredProbe());
  SaveCalibration();
}

void TMainForm::KeepCancelledCalibration() {
  // Cancelled in the resulting scan, the new table is complete and in use:
  // it is pending and can be saved like any other.
  if (!CalibrDialog.CancelledWithNewTable()) return;
  const bool probe = CalibrDialog.MeasuredProbe();
  meterCal_.TableMeasured(probe);
  Savecalibrationdata1.Enabled = true;
  dialogs_.Message(TMsgKind::Information,
                   std::string(kKeptUnsavedText) + (probe ? " x10" : " x1") + "\r\n" + kKeptUnsavedNextText);
}

bool TMainForm::CanClose() {
  // A table is being written to the meter: the close waits for the save to
  // end (it says what the meter holds), then comes again and asks as usual.
  // A load is only abandoned.
  if (meterCal_.Saving()) {
    closeDeferred_ = true;
    return false;
  }
  if (!meterCal_.MayHoldMixedTable()) return true;
  return dialogs_.Ask(kMixedOnCloseText + meterCal_.MixedSuffix() + "\r\n" + kMixedOnCloseQuestionText, TAnswer::No);
}

void TMainForm::Compensationoff1Click() {
  // The conversion is a measuring condition, as the level and probe are:
  // the trace keeps the one it was measured with.
  KeepTraceConditions();
  Compensationoff1.Checked = !Compensationoff1.Checked;
  Engine.PublishControls();
  MeasuringConditionsChanged();
}

}  // namespace selvane
