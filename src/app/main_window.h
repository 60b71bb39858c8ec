// The analyzer's main window: owns the main form's model and its engine, and
// runs the engine's posts. Window thread only.
#pragma once

#include <QMainWindow>
#include <memory>

#include "app/main_form.h"
#include "app/qt_dialogs.h"
#include "app/qt_window_post.h"
#include "engine/periodic_timer.h"
#include "graph/fra_render.h"
#include "graph/graph_view.h"

namespace selvane {

inline constexpr const char* kMainCaption = "Frequency Response Analyzer";

class TMainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainWindow(IDialogs& dialogs, QWidget* parent = nullptr);
  ~TMainWindow() override;
  TMainForm& Form() { return *form_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TPeriodicTimer timer_;
  TQtWindowPost post_;
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<TFRABitmap> bitmap_;
  TGraphView* graph_ = nullptr;
  bool closed_ = false;
};

}  // namespace selvane
