// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/virtual_meter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "engine/cal_lookup.h"
#include "values/scales.h"

namespace selvane::sim {

namespace {

CalEntry BuiltInBasic(bool probe) {
  TCalibration cal;
  cal.SetBasicCalDefaults();
  return cal.Entry(probe, kBasicEntry);
}

double AxisPlace(double freqHz) {
  // Written as a negation so that NaN, like zero and negative frequencies, returns 0 before
  // FreqToPos is called.
  if (!(freqHz > 10)) return 0;
  return std::min(1.0, FreqToPos(freqHz));
}

}  // namespace

TVirtualMeter::TVirtualMeter(IMeterSignal& signal) : signal_(signal) {}

double TVirtualMeter::BasicGain() { return BuiltInBasic(false).Gain; }
double TVirtualMeter::BasicOffset() { return BuiltInBasic(false).Offset; }

double TVirtualMeter::IdealCounts(double levelDbV) {
  // Computed once, on the first call, from the built-in defaults, so no stored calibration moves
  // the ideal line.
  static const CalEntry basic = BuiltInBasic(false);
  return (levelDbV - basic.Offset) / basic.Gain;
}

// Reads errors_, so the caller holds mutex_, as ReadInputReport does. No input, or NaN, gives 0
// counts instead of the logarithm of zero.
double TVirtualMeter::CountsFor(const TMeterInput& in) const {
  if (!(in.vrms > 0)) return 0;
  const double p = AxisPlace(in.freqHz);
  const double gainError = errors_.gainErrorLow + (errors_.gainErrorHigh - errors_.gainErrorLow) * p;
  double levelDb = 20 * std::log10(in.vrms);
  levelDb += errors_.offsetErrorLowDb + (errors_.offsetErrorHighDb - errors_.offsetErrorLowDb) * p;
  if (errors_.rollOffHz > 0) {
    const double r = in.freqHz / errors_.rollOffHz;
    // At the corner r is 1, which takes off about 3.01 dB.
    levelDb -= 10 * std::log10(1 + r * r);
  }
  if (errors_.rippleDb != 0 && in.freqHz > 0)
    levelDb += errors_.rippleDb * std::sin(6.283185307179586 * std::log10(in.freqHz));
  // The gain error scales the counts, so the line pivots about count 0 while the dB errors above
  // shift it.
  return IdealCounts(levelDb) * (1 + gainError);
}

uint16_t TVirtualMeter::Sample(double counts) {
  if (errors_.noiseCounts > 0) {
    // Box-Muller over mt19937, whose sequence the standard fixes, so a seed gives the same
    // samples with any standard library.
    const double u1 = (static_cast<double>(rng_()) + 1) / 4294967296.0;
    const double u2 = static_cast<double>(rng_()) / 4294967296.0;
    // The +1 in u1 keeps it above zero, so the logarithm stays finite. Each noisy sample uses two
    // draws; without noise the sequence does not advance.
    counts += errors_.noiseCounts * std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }
  // Clamps to the 12-bit range before the conversion to an integer; NaN becomes 0.
  if (!(counts > 0)) return 0;
  if (counts >= 4095) return 4095;
  return static_cast<uint16_t>(std::lround(counts));
}

void TVirtualMeter::SetAnswerDelay(std::chrono::milliseconds delay) {
  std::lock_guard lock(delayMutex_);
  delay_ = delay;
}

void TVirtualMeter::SetReportsTimeOut(bool timeOut) {
  std::lock_guard lock(delayMutex_);
  timeOut_ = timeOut;
}

int TVirtualMeter::ReadsWaiting() const {
  std::lock_guard lock(delayMutex_);
  return waiting_;
}

bool TVirtualMeter::AnswerLate(bool inputReport) {
  std::chrono::milliseconds delay{0};
  {
    std::lock_guard lock(delayMutex_);
    // A timed-out report returns at once, without the delay and without counting as waiting.
    if (inputReport && timeOut_) return false;
    delay = delay_;
    if (delay.count() > 0) ++waiting_;
  }
  if (delay.count() > 0) {
    // Sleeps with delayMutex_ released, so the switches and ReadsWaiting still work meanwhile; the
    // copied delay is unaffected by later changes.
    std::this_thread::sleep_for(delay);  // the device answering late, not the caller's doing
    std::lock_guard lock(delayMutex_);
    --waiting_;
  }
  return true;
}

size_t TVirtualMeter::ReadInputReport(uint8_t* buf, size_t len) {
  // The wait comes before mutex_ is taken, so a slow answer does not block the other methods. A
  // timed-out read leaves the previous level and the report count as they were.
  if (len < 2 || !AnswerLate(true)) return 0;
  std::lock_guard lock(mutex_);
  const double now = CountsFor(signal_.AtMeterInput());
  // The first report after a start has no earlier level, so its lagging samples use the present
  // one.
  const double before = havePrevious_ ? previousCounts_ : now;
  havePrevious_ = true;
  previousCounts_ = now;
  ++reports_;

  const int first = kMeterSlots - fresh_;
  // With the defaults, 2/3 of 54 makes the first 36 fresh samples carry the previous level and the
  // last 18 the present one.
  const int lagging = static_cast<int>(std::lround(lag_ * fresh_));
  report_[0] = 0;
  report_[1] = static_cast<uint8_t>(first);
  // Slots before the first fresh one keep what the last report carried.
  uint16_t slots[kMeterSlots];
  for (int g = 0; g < kMeterSlots / 2; ++g) {
    const uint8_t* b = report_ + 2 + 3 * g;
    // Two samples share three bytes, the middle one holding both high nibbles: 34 1A BC unpacks to
    // 0x134 and 0xABC.
    slots[2 * g] = static_cast<uint16_t>((b[1] & 0xF0) * 16 + b[0]);
    slots[2 * g + 1] = static_cast<uint16_t>((b[1] & 0x0F) * 256 + b[2]);
  }
  for (int i = 0; i < fresh_; ++i) slots[first + i] = Sample(i < lagging ? before : now);
  for (int g = 0; g < kMeterSlots / 2; ++g) PackSamples(report_ + 2 + 3 * g, slots[2 * g], slots[2 * g + 1]);
  // A shorter buffer gets only the start of the report, though report_ is updated in full.
  const size_t n = std::min(len, kMeterReportSize);
  std::memcpy(buf, report_, n);
  return n;
}

bool TVirtualMeter::SendFeature(const uint8_t* buf, size_t len) {
  // The result can be ignored: only input reports are refused, so SetReportsTimeOut does not
  // affect the records.
  AnswerLate(false);
  return records_.SendFeature(buf, len);
}
size_t TVirtualMeter::ReadFeature(uint8_t* buf, size_t len) {
  AnswerLate(false);
  return records_.ReadFeature(buf, len);
}

void TVirtualMeter::SetErrors(const TMeterErrors& e) {
  std::lock_guard lock(mutex_);
  errors_ = e;
  rng_.seed(e.noiseSeed);
}

TMeterErrors TVirtualMeter::Errors() const {
  std::lock_guard lock(mutex_);
  return errors_;
}

void TVirtualMeter::SetFreshSamples(int n) {
  std::lock_guard lock(mutex_);
  // Clearing the lowest bit rounds odd counts down, 53 to 52, before the clamp to the slots
  // available.
  fresh_ = std::clamp(n & ~1, 0, kMeterSlots);
}

std::optional<double> TVirtualMeter::ReportLag() {
  std::lock_guard lock(mutex_);
  if (!saysTiming_) return std::nullopt;
  return lag_;
}

void TVirtualMeter::SetSaysTiming(bool says) {
  std::lock_guard lock(mutex_);
  saysTiming_ = says;
}

void TVirtualMeter::SetLagReports(double lag) {
  std::lock_guard lock(mutex_);
  // The limits keep the lagging samples within the fresh ones.
  lag_ = std::clamp(lag, 0.0, 1.0);
}

void TVirtualMeter::PowerOn() {
  std::lock_guard lock(mutex_);
  // Old slots and the previous level are forgotten; the errors, lag, fresh count and report count
  // stay.
  havePrevious_ = false;
  std::memset(report_, 0, sizeof report_);
  uint8_t request[TMeterRecords::kReportLength] = {};
  // Goes to records_ directly, so the answer delay does not apply while mutex_ is held.
  records_.SendFeature(request, sizeof request);
}

void TVirtualMeter::StoreIdealRecords() {
  // Records 0 and 2..14 are the direct input, 1 and 15..27 the probe.
  const CalEntry x1 = BuiltInBasic(false), x10 = BuiltInBasic(true);
  for (int k = 0; k < TMeterRecords::kRecords; ++k) {
    const bool probe = k == 1 || k >= 15;
    const CalEntry e = probe ? x10 : x1;
    records_.Set(k, {e.Gain, e.Offset, 0});
  }
}

uint64_t TVirtualMeter::ReportsRead() const {
  std::lock_guard lock(mutex_);
  return reports_;
}

}  // namespace selvane::sim
