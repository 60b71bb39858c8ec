#include "app/main_window.h"

namespace selvane {

TMainWindow::TMainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(kMainCaption);
  resize(800, 540);
}

}  // namespace selvane
