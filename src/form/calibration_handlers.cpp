// The main form's calibration handlers: the records at the meter's claim.
// Window thread.
#include "form/main_form.h"

namespace selvane {

// Until the records are read, the built-in conversion stays in use.
void TMainForm::LoadCalibration() {}

}  // namespace selvane
