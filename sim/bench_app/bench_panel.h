// SPDX-License-Identifier: GPL-3.0-or-later
// The bench program's companion window: the device under test, the two
// instruments' plugs, the 10:1 probe, the generator's clock error, and the
// virtual meter's errors (also a roll-off and a ripple), noise, calibration
// records and how late it answers. Window thread;
// every change goes straight to the virtual bench, which the engine's timer
// thread reads under the bench's own locks.
#pragma once

#include <QWidget>

#include "sim/virtual_bench.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;

namespace selvane::sim {

class TBenchPanel final : public QWidget {
 public:
  explicit TBenchPanel(TVirtualBench& bench, QWidget* parent = nullptr);
  // Shows the panel at the right edge of the screen, clear of the analyzer
  // window, which opens in the middle.
  void ShowAtScreenEdge();

 private:
  void ApplyDevice();
  void ApplyErrors();
  QDoubleSpinBox* Number(double min, double max, double step, int decimals, const QString& suffix);

  TVirtualBench& bench_;
  QComboBox* device_ = nullptr;
  QDoubleSpinBox* q_ = nullptr;
  QDoubleSpinBox* gainLow_ = nullptr;
  QDoubleSpinBox* gainHigh_ = nullptr;
  QDoubleSpinBox* offsetLow_ = nullptr;
  QDoubleSpinBox* offsetHigh_ = nullptr;
  QDoubleSpinBox* noise_ = nullptr;
  QDoubleSpinBox* rollOff_ = nullptr;
  QDoubleSpinBox* ripple_ = nullptr;
};

}  // namespace selvane::sim
