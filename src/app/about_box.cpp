/*
 * Fills the dialog with a caption and two stacked labels, which Qt deletes along with their parent
 * dialog.
 */
#include "app/about_box.h"

#include <QLabel>
#include <QVBoxLayout>

namespace selvane {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle("   About");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Frequency Response Analyzer", this));
  layout->addWidget(new QLabel("Version 1.0", this));
}

}  // namespace selvane
