#include "qtgui/calibration_dialog.h"

namespace selvane {

TCalibrDialog::TCalibrDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Calibration");
}

}  // namespace selvane
