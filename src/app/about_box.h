// The About box. Window thread only.
#pragma once

#include <QDialog>

namespace selvane {

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
};

}  // namespace selvane
