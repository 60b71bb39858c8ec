// The analyzer's main window. Window thread only.
#pragma once

#include <QMainWindow>

namespace selvane {

inline constexpr const char* kMainCaption = "Frequency Response Analyzer";

class TMainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainWindow(QWidget* parent = nullptr);
};

}  // namespace selvane
