/*
 * Connects the form model to the Qt window. When the form asks for a render, the bitmap redraws
 * from the form's screen and the graph view is scheduled to repaint. Closing shuts the form down
 * once, either in the close event or in the destructor.
 */
#include "app/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace selvane {

TMainWindow::TMainWindow(IDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), post_(this, [this] { form_->RefreshScreen(); }) {
  setWindowTitle(kMainCaption);
  form_ = std::make_unique<TMainForm>(dialogs, post_, timer_);
  bitmap_ = std::make_unique<TFRABitmap>(*form_->FRAScreen);
    bitmap_->SetFont(GraphLabelFont());
  graph_ = new TGraphView(*bitmap_, this);
  setCentralWidget(graph_);
  form_->OnRender = [this] {
    bitmap_->RenderScreen();
    graph_->update();
  };
  form_->FormCreate(709, 369);
  resize(form_->Width, form_->Height);
}

TMainWindow::~TMainWindow() {
  if (!closed_) form_->FormClose([] {});
  form_->FormDestroy();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  if (!closed_) {
    // Set before FormClose, because processEvents may deliver another close event while it runs.
    closed_ = true;
    form_->FormClose([] { QCoreApplication::processEvents(); });
  }
  event->accept();
}

}  // namespace selvane
