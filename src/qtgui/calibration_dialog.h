// The meter calibration dialog. Window thread only.
#pragma once

#include <QDialog>

namespace selvane {

class TCalibrDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TCalibrDialog(QWidget* parent = nullptr);
};

}  // namespace selvane
