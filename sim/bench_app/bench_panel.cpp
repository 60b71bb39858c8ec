// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/bench_app/bench_panel.h"

#include <chrono>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

namespace selvane::sim {

namespace {

// Builds a form of controls whose signals push each change straight into the virtual bench.
// ApplyDevice builds a new device from the list row and the Q box, and ApplyErrors sends the seven
// meter error boxes as one set; the other controls reach the bench from their own lambdas. The
// constructor gives the widgets their start values before it connects them, so the bench is left
// alone until the closing ApplyDevice call. The enum must keep the order of the texts added to the
// device list, because list rows are compared with it.
enum TDeviceRow { kThrough, kDemo, kRcLowPass, kRlcBandPass, kAttenuator };

}  // namespace

TBenchPanel::TBenchPanel(TVirtualBench& bench, QWidget* parent) : QWidget(parent), bench_(bench) {
  setWindowTitle("Selvane bench");
  // Closing the analyzer ends the program; this panel alone keeps nothing alive.
  setAttribute(Qt::WA_QuitOnClose, false);
  auto* top = new QVBoxLayout(this);

  auto* dutBox = new QGroupBox("Device under test");
  auto* dutForm = new QFormLayout(dutBox);
  device_ = new QComboBox;
  device_->addItems({"Through connection", "Demo resonance, 10 kHz", "RC low-pass, 1 kHz", "RLC band-pass, 10 kHz",
                     "20 dB attenuator"});
  device_->setCurrentIndex(kThrough);
  dutForm->addRow("Device:", device_);
  q_ = Number(0.1, 100, 0.5, 2, "");
  // The same Q that MakeRlcBandPass takes by default.
  q_->setValue(2);
  dutForm->addRow("Band-pass Q:", q_);
  top->addWidget(dutBox);

  auto* plugBox = new QGroupBox("Instruments");
  auto* plugs = new QVBoxLayout(plugBox);
  auto* gen = new QCheckBox("Generator (Selgen) plugged in");
  auto* met = new QCheckBox("Meter (Selmet) plugged in");
  auto* probe = new QCheckBox("10:1 probe on the meter");
  // The ticks are read from the bench, which may already have its instruments plugged in. Setting
  // them before the connects below keeps this from plugging or unplugging anything.
  gen->setChecked(bench_.GeneratorPlugged());
  met->setChecked(bench_.MeterPlugged());
  probe->setChecked(bench_.Probe());
  plugs->addWidget(gen);
  plugs->addWidget(met);
  plugs->addWidget(probe);
  auto* clockForm = new QFormLayout;
  // A local, like the other controls whose lambda receives the new value; the fields are the
  // widgets that ApplyDevice and ApplyErrors read back later.
  auto* clockPpm = Number(-1000, 1000, 10, 1, " ppm");
  clockForm->addRow("Generator clock error:", clockPpm);
  plugs->addLayout(clockForm);
  top->addWidget(plugBox);

  auto* meterBox = new QGroupBox("Meter errors");
  auto* meterForm = new QFormLayout(meterBox);
  gainLow_ = Number(-50, 50, 0.5, 1, " %");
  gainHigh_ = Number(-50, 50, 0.5, 1, " %");
  offsetLow_ = Number(-20, 20, 0.1, 2, " dB");
  offsetHigh_ = Number(-20, 20, 0.1, 2, " dB");
  noise_ = Number(0, 500, 1, 1, " counts");
  // Two errors the calibration table cannot follow (they bend between its
  // frequencies).
  rollOff_ = Number(0, 100, 0.5, 2, " MHz");
  // Qt shows the special text in place of the number at the range's minimum, so 0 MHz reads
  // "none".
  rollOff_->setSpecialValueText("none");
  ripple_ = Number(0, 10, 0.1, 2, " dB");
  meterForm->addRow("Gain error at 10 Hz:", gainLow_);
  meterForm->addRow("Gain error at 15 MHz:", gainHigh_);
  meterForm->addRow("Offset error at 10 Hz:", offsetLow_);
  meterForm->addRow("Offset error at 15 MHz:", offsetHigh_);
  meterForm->addRow("Noise (rms):", noise_);
  meterForm->addRow("Roll-off in front (1st order):", rollOff_);
  meterForm->addRow("Ripple per decade (peak):", ripple_);
  auto* records = new QCheckBox("Calibration records valid");
  records->setChecked(true);
  meterForm->addRow(records);
  // A meter that stops taking record writes part-way through a save.
  auto* writesTaken = new QSpinBox;
  // The minimum, -1, goes to SetWritesFailAfter as it is, where a negative count switches the
  // failure off; 0 refuses the very next write. The top, 28, is one write for each record.
  writesTaken->setRange(-1, 28);
  writesTaken->setSuffix(" writes");
  // A new spin box holds 0, which lies inside this range and would show as "0 writes", so the
  // "all" state has to be set here.
  writesTaken->setValue(-1);
  writesTaken->setSpecialValueText("all");
  meterForm->addRow("Record writes taken, then failing:", writesTaken);
  // A meter that answers late, or (at 10 s) not within any tick: the
  // analyzer's status line and readout show what it makes of that.
  auto* answerDelay = new QSpinBox;
  answerDelay->setRange(0, 10000);
  answerDelay->setSingleStep(50);
  answerDelay->setSuffix(" ms");
  answerDelay->setSpecialValueText("at once");
  meterForm->addRow("Meter answers after:", answerDelay);
  top->addWidget(meterBox);
  top->addStretch();

  // ApplyDevice reads both widgets itself, so the row and Q signals share it and drop their
  // arguments.
  connect(device_, &QComboBox::currentIndexChanged, this, [this] { ApplyDevice(); });
  connect(q_, &QDoubleSpinBox::valueChanged, this, [this] { ApplyDevice(); });
  connect(gen, &QCheckBox::toggled, this, [this](bool on) { on ? bench_.PlugGenerator() : bench_.UnplugGenerator(); });
  connect(met, &QCheckBox::toggled, this, [this](bool on) { on ? bench_.PlugMeter() : bench_.UnplugMeter(); });
  connect(probe, &QCheckBox::toggled, this, [this](bool on) { bench_.SetProbe(on); });
  connect(clockPpm, &QDoubleSpinBox::valueChanged, this,
          [this](double ppm) { bench_.Generator().SetClockErrorPpm(ppm); });
  // SetErrors takes the whole set, so a change in one box sends all seven.
  for (QDoubleSpinBox* s : {gainLow_, gainHigh_, offsetLow_, offsetHigh_, noise_, rollOff_, ripple_})
    connect(s, &QDoubleSpinBox::valueChanged, this, [this] { ApplyErrors(); });
  // A fresh meter holds no valid record; the analyzer notices at the next plug-in.
  connect(records, &QCheckBox::toggled, this,
          [this](bool valid) { valid ? bench_.Meter().StoreIdealRecords() : bench_.Meter().Records().Clear(); });
  // Counted from the change on.
  connect(writesTaken, &QSpinBox::valueChanged, this,
          [this](int n) { bench_.Meter().Records().SetWritesFailAfter(n); });
  connect(answerDelay, &QSpinBox::valueChanged, this,
          [this](int ms) { bench_.Meter().SetAnswerDelay(std::chrono::milliseconds(ms)); });
  // No signal has fired yet, so this call brings the bench's device and the Q box's enabled state
  // into line with the selected row.
  ApplyDevice();
}

void TBenchPanel::ShowAtScreenEdge() {
  // Sizes the window to its contents first, because the position below depends on its width.
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect room = screen->availableGeometry();
    // QRect::right() is left + width - 1, hence the + 1. On a room 1920 wide from 0, right() is
    // 1919, so a panel 400 wide goes to x = 1520 and fills 1520 to 1919.
    move(room.right() - frameGeometry().width() + 1, room.top());
  }
  show();
}

// The box is made without a parent; the caller must put it in a layout that belongs to a widget,
// which then owns it.
QDoubleSpinBox* TBenchPanel::Number(double min, double max, double step, int decimals, const QString& suffix) {
  auto* s = new QDoubleSpinBox;
  s->setRange(min, max);
  s->setSingleStep(step);
  s->setDecimals(decimals);
  s->setSuffix(suffix);
  return s;
}

void TBenchPanel::ApplyDevice() {
  // Only the band-pass uses Q, so the box is greyed out for the other rows.
  q_->setEnabled(device_->currentIndex() == kRlcBandPass);
  switch (device_->currentIndex()) {
    case kDemo: bench_.SetDevice(MakeDemoResonance()); break;
    case kRcLowPass: bench_.SetDevice(MakeRcLowPass(1000)); break;
    case kRlcBandPass: bench_.SetDevice(MakeRlcBandPass(10000, q_->value())); break;
    case kAttenuator: bench_.SetDevice(MakeAttenuator20Db()); break;
    // Takes kThrough, and also the -1 that a combo box reports when no row is selected.
    default: bench_.SetDevice(MakeThrough()); break;
  }
}

void TBenchPanel::ApplyErrors() {
  // Starts from the meter's present errors, so a field without a box here would keep its value.
  TMeterErrors e = bench_.Meter().Errors();
  // The boxes show percent and the meter takes a fraction: 5 % becomes 0.05.
  e.gainErrorLow = gainLow_->value() / 100;
  e.gainErrorHigh = gainHigh_->value() / 100;
  e.offsetErrorLowDb = offsetLow_->value();
  e.offsetErrorHighDb = offsetHigh_->value();
  e.noiseCounts = noise_->value();
  // MHz to Hz: 2.5 becomes 2500000, and the "none" setting arrives as 0.
  e.rollOffHz = rollOff_->value() * 1e6;
  e.rippleDb = ripple_->value();
  bench_.Meter().SetErrors(e);
}

}  // namespace selvane::sim
