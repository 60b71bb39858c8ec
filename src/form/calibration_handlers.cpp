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
  if (CalibrDialog.ShowModal() != TModalResult::OK) return;
  if (ProbeBtn.IsDown()) {
    meterCal_.CalX10Pending = true;
  } else {
    meterCal_.CalX1Pending = true;
  }
  SaveCalibration();
}

void TMainForm::Compensationoff1Click() { Compensationoff1.Checked = !Compensationoff1.Checked; }

}  // namespace selvane
