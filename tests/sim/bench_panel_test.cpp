// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "sim/bench_app/bench_panel.h"

namespace selvane::sim {
namespace {

// Matches the whole caption exactly, so a caption reworded in the panel gives null here; the
// caller asserts all its boxes before using them.
QCheckBox* Box(QWidget& w, const QString& text) {
  for (QCheckBox* b : w.findChildren<QCheckBox*>())
    if (b->text() == text) return b;
  return nullptr;
}

TEST(BenchPanel, SwitchesReachTheBench) {
  TVirtualBench bench;
  bench.PlugGenerator();
  bench.PlugMeter();
  TBenchPanel panel(bench);
  QCheckBox* gen = Box(panel, "Generator (Selgen) plugged in");
  QCheckBox* met = Box(panel, "Meter (Selmet) plugged in");
  QCheckBox* probe = Box(panel, "10:1 probe on the meter");
  QCheckBox* records = Box(panel, "Calibration records valid");
  ASSERT_TRUE(gen && met && probe && records);
  EXPECT_TRUE(gen->isChecked() && met->isChecked());
  gen->setChecked(false);
  EXPECT_FALSE(bench.GeneratorPlugged());
  // With the generator out, the meter is the one device left on the bus.
  EXPECT_EQ(bench.Bus().List().size(), 1u);
  met->setChecked(false);
  gen->setChecked(true);
  EXPECT_TRUE(bench.GeneratorPlugged());
  EXPECT_FALSE(bench.MeterPlugged());
  probe->setChecked(true);
  EXPECT_TRUE(bench.Probe());
  records->setChecked(false);
  // Unticking must spoil the records and ticking must restore them; record 0 is read for the first
  // and record 27 for the second.
  EXPECT_NE(bench.Meter().Records().Get(0).status, 0);
  records->setChecked(true);
  EXPECT_EQ(bench.Meter().Records().Get(27).status, 0);
}

TEST(BenchPanel, DeviceChoiceAndMeterErrors) {
  TVirtualBench bench;
  TBenchPanel panel(bench);
  auto* device = panel.findChild<QComboBox*>();
  ASSERT_TRUE(device);
  EXPECT_EQ(bench.Device()->Name(), "Through connection");
  // Devices are chosen by position in the list, so reordering it breaks this test.
  device->setCurrentIndex(3);
  EXPECT_EQ(bench.Device()->Name(), "RLC band-pass, 10 kHz, Q 2");
  EXPECT_NEAR(bench.Device()->GainDb(10000), 0, 1e-12);
  // The spin boxes in layout order: Q, clock error, gains, offsets, noise,
  // roll-off, ripple.
  const auto spins = panel.findChildren<QDoubleSpinBox*>();
  // The indices below rest on the layout order, so a box added or removed must stop the test here.
  ASSERT_EQ(spins.size(), 9);
  spins[0]->setValue(5);
  EXPECT_EQ(bench.Device()->Name(), "RLC band-pass, 10 kHz, Q 5");
  // The panel's units differ from the bench's: 3 here becomes a gain error of 0.03, and 2 in the
  // roll-off box becomes 2e6 Hz.
  spins[2]->setValue(3);
  spins[5]->setValue(-2.5);
  spins[6]->setValue(1.5);
  EXPECT_EQ(spins[7]->text(), "none");
  spins[7]->setValue(2);
  spins[8]->setValue(1);
  const TMeterErrors e = bench.Meter().Errors();
  EXPECT_DOUBLE_EQ(e.rollOffHz, 2e6);
  EXPECT_DOUBLE_EQ(e.rippleDb, 1);
  EXPECT_DOUBLE_EQ(e.gainErrorLow, 0.03);
  EXPECT_DOUBLE_EQ(e.offsetErrorHighDb, -2.5);
  EXPECT_DOUBLE_EQ(e.noiseCounts, 1.5);
  // This device has no Q to set, so the Q box is disabled.
  device->setCurrentIndex(4);
  EXPECT_FALSE(spins[0]->isEnabled());
  EXPECT_NEAR(bench.Device()->GainDb(1e6), -20, 1e-12);
}

TEST(BenchPanel, RecordWritesThatFail) {
  TVirtualBench bench;
  TBenchPanel panel(bench);
  // QDoubleSpinBox does not derive from QSpinBox, so this search passes over the meter error
  // boxes.
  auto* taken = panel.findChild<QSpinBox*>();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->text(), "all");
  // One write is taken and the next fails; -1 then lets writes through again.
  taken->setValue(1);
  TMeterRecords& rec = bench.Meter().Records();
  uint8_t w[10] = {0, 0xA3, 0, 0, 0x80, 0x3F, 0, 0, 0, 0};
  EXPECT_TRUE(rec.SendFeature(w, sizeof w));
  EXPECT_FALSE(rec.SendFeature(w, sizeof w));
  taken->setValue(-1);
  EXPECT_TRUE(rec.SendFeature(w, sizeof w));
}

}  // namespace
}  // namespace selvane::sim
