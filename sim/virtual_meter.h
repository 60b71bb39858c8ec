// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual "Selmet": a logarithmic detector whose 12-bit samples are a
// straight line in dB of the level at its input, packed 54 slots to an
// input report, plus the 28 calibration records. Its ideal line is the
// inverse of the engine's built-in basic conversion, so an ideal meter reads
// the true level through that conversion. Reports are read on the timer
// thread, records on the window thread, switches from any thread; a mutex
// serialises them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <random>

#include "link/meter_report.h"
#include "sim/meter_records.h"
#include "sim/virtual_bus.h"

namespace selvane::sim {

// What arrives at the meter's input terminal now.
struct TMeterInput {
  double vrms = 0;
  double freqHz = 0;
};

// Where the meter's input comes from (the bench). Called from the thread
// that reads a report, with the meter's lock held; must not call the meter.
class IMeterSignal {
 public:
  virtual ~IMeterSignal() = default;
  virtual TMeterInput AtMeterInput() = 0;
};

// Departures from the ideal line. Gain and offset errors vary linearly with
// the frequency's place on the analyzer's log axis (0 at 10 Hz, 1 at
// 15 MHz), held at the ends beyond it: the shape the calibration's table
// can follow. The roll-off and the ripple are shapes it cannot: they bend
// between its 14 frequencies.
struct TMeterErrors {
  double gainErrorLow = 0, gainErrorHigh = 0;          // relative slope error at 10 Hz / 15 MHz
  double offsetErrorLowDb = 0, offsetErrorHighDb = 0;  // dB added at 10 Hz / 15 MHz
  double noiseCounts = 0;                              // rms noise of each sample, counts
  uint32_t noiseSeed = 1;
  double rollOffHz = 0;  // corner of a first-order low-pass in front of the meter; 0: none
  double rippleDb = 0;   // peak of a ripple in dB, sin(2 pi log10 f): one period per decade
};

class TVirtualMeter : public IVirtualDevice {
 public:
  static constexpr size_t kInputReportLength = kMeterReportSize;
  static constexpr size_t kFeatureReportLength = TMeterRecords::kReportLength;
  // The meter's detector and sample buffer lag its input by this part of a
  // report period by default; the engine's five-tick store lines up with it.
  static constexpr double kDefaultLagReports = 2.0 / 3.0;

  explicit TVirtualMeter(IMeterSignal& signal);

  bool SendFeature(const uint8_t* buf, size_t len) override;
  size_t ReadFeature(uint8_t* buf, size_t len) override;
  // One report computed from the input now (and, for the lagging part of its
  // samples, the input at the previous read). Writes at most 83 bytes and
  // returns how many.
  size_t ReadInputReport(uint8_t* buf, size_t len) override;
  // The lag SetLagReports gave: a virtual meter knows its own timing.
  std::optional<double> ReportLag() override;

  // Counts of the ideal line for a level in dBV at the input (unclamped).
  static double IdealCounts(double levelDbV);
  // The basic conversion the ideal line inverts: dB per count and dB at 0.
  static double BasicGain();
  static double BasicOffset();

  void SetErrors(const TMeterErrors& e);  // also restarts the noise sequence
  TMeterErrors Errors() const;
  // Fresh samples per report, even, 0..54; the report's first slot is 54 - n.
  void SetFreshSamples(int n);
  // Lag of the detector in report periods, 0..1.
  void SetLagReports(double lag);
  // Whether ReportLag says the lag (true) or, as a meter on hidapi, nothing.
  void SetSaysTiming(bool says);
  // The records' reads start over, as after a power cycle.
  void PowerOn();

  // How long each report read and each feature report (the records) takes
  // to answer from now on, 0 for at once (a meter that stops answering for a
  // while); a transfer already waiting keeps its own delay. Any thread.
  void SetAnswerDelay(std::chrono::milliseconds delay);
  // Transfers waiting for their answer now.
  int ReadsWaiting() const;
  // Whether every report read times out and answers nothing (a meter late by
  // more than the read's bound, in virtual time). Any thread.
  void SetReportsTimeOut(bool timeOut);

  TMeterRecords& Records() { return records_; }
  // Writes the ideal line into all 28 records (as a calibrated meter holds it).
  void StoreIdealRecords();
  uint64_t ReportsRead() const;

 private:
  double CountsFor(const TMeterInput& in) const;  // noiseless, unclamped
  // Waits out the answer delay; false for an input report while reports
  // time out.
  bool AnswerLate(bool inputReport);
  uint16_t Sample(double counts);

  IMeterSignal& signal_;
  TMeterRecords records_;
  mutable std::mutex mutex_;
  TMeterErrors errors_;
  std::mt19937 rng_{1};
  int fresh_ = 54;
  double lag_ = kDefaultLagReports;
  bool saysTiming_ = true;
  bool havePrevious_ = false;
  double previousCounts_ = 0;
  uint8_t report_[kMeterReportSize] = {};
  uint64_t reports_ = 0;
  // Apart from mutex_, so that a waiting read holds up no switch.
  mutable std::mutex delayMutex_;
  std::chrono::milliseconds delay_{0};  // under delayMutex_
  int waiting_ = 0;                     // under delayMutex_
  bool timeOut_ = false;                // under delayMutex_
};

}  // namespace selvane::sim
