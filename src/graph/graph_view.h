// The graph control: shows the graph's picture unscaled at its top-left on a
// navy background and re-renders it at every resize. Window thread only.
#pragma once

#include <QWidget>

#include "graph/fra_render.h"

namespace selvane {

class TGraphView : public QWidget {
  Q_OBJECT
 public:
  TGraphView(TFRABitmap& bitmap, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  TFRABitmap& bitmap_;
};

}  // namespace selvane
