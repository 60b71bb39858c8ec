// The main form's calibration handlers: the records at the meter's claim,
// the three items of the "&Utilities" menu. Window thread.
#include "form/main_form.h"

namespace selvane {

void TMainForm::LoadCalibration() { meterCal_.LoadCalibration(); }

void TMainForm::SaveCalibration() { meterCal_.SaveCalibration(); }

void TMainForm::Savecalibrationdata1Click() { SaveCalibration(); }

void TMainForm::Calibration1Click() {
  // Messages processed during a transfer or the procedure may reach here.
  if (meterCal_.Transferring() || CalibrDialog.Showing()) return;
  if (CalibrDialog.ShowModal() != TModalResult::OK) return KeepCancelledCalibration();
  meterCal_.TableMeasured(ProbeBtn.IsDown());
  SaveCalibration();
}

void TMainForm::KeepCancelledCalibration() {
  // Cancelled in the resulting scan, the new table is complete and in use:
  // it is pending and can be saved like any other.
  if (!CalibrDialog.CancelledWithNewTable()) return;
  meterCal_.TableMeasured(ProbeBtn.IsDown());
  Savecalibrationdata1.Enabled = true;
  dialogs_.Message(TMsgKind::Information, std::string(kKeptUnsavedText) + (ProbeBtn.IsDown() ? " x10" : " x1") +
                                              "\r\n" + kKeptUnsavedNextText);
}

bool TMainForm::CanClose() {
  if (!meterCal_.MayHoldMixedTable()) return true;
  return dialogs_.Ask(kMixedOnCloseText + meterCal_.MixedSuffix() + "\r\n" + kMixedOnCloseQuestionText);
}

void TMainForm::Compensationoff1Click() { Compensationoff1.Checked = !Compensationoff1.Checked; }

}  // namespace selvane
