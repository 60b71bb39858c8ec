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
  meterCal_.TableMeasured(ProbeBtn.IsDown());
  SaveCalibration();
}

void TMainForm::Compensationoff1Click() { Compensationoff1.Checked = !Compensationoff1.Checked; }

}  // namespace selvane
