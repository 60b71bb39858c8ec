// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cal_lookup.h"
#include "engine/signal_chain.h"
#include "link/meter_report.h"
#include "sim/virtual_meter.h"

namespace selvane::sim {
namespace {

// Checks the virtual meter from two sides: the samples it reports for a given input, and the
// calibration records it keeps. The signal tests change the input held here between reads and look
// at raw counts, or at the dB value that the engine's own filter chain and basic calibration line
// make of them. The record tests use ten-byte feature reports: a write names its record, a
// zero-filled request moves reading back to record 0, and the ReadFeature calls after it step
// through the records.
struct TFixedSignal : IMeterSignal {
  TMeterInput AtMeterInput() override { return in; }
  TMeterInput in{1.0, 1000};
};

// UnpackReport hands over the fresh samples only, so the size of the result is the number of fresh
// slots. Reading also moves the meter on: its lag and noise carry over to the next report.
std::vector<uint16_t> ReadSamples(TVirtualMeter& m) {
  uint8_t r[kMeterReportSize];
  EXPECT_TRUE(m.ReadInputReport(r, sizeof r));
  std::vector<uint16_t> s;
  UnpackReport(r, [&](uint16_t x) { s.push_back(x); });
  return s;
}

// The engine's meter path on a steady input: filter, ring, FIR, basic line.
double EngineReading(TVirtualMeter& m, bool probe, int reports = 40) {
  // A new chain for each call keeps one reading from leaking into the next. The default 40 reports
  // of 54 samples push 2160 values through it, so the filters settle before the sum is taken.
  TSignalChain chain;
  chain.DesignLowPass();
  TCalibration cal;
  cal.SetBasicCalDefaults();
  uint8_t r[kMeterReportSize];
  for (int i = 0; i < reports; ++i) {
    m.ReadInputReport(r, sizeof r);
    UnpackReport(r, [&](uint16_t x) { chain.FilterPush(x); });
  }
  const CalEntry e = cal.Entry(probe, kBasicEntry);
  // The calibration line turns the filtered counts straight into dB, with 0 dB at 1 V rms.
  return e.Gain * chain.FirSum() + e.Offset;
}

TEST(VirtualMeter, IdealMeterReadsTheTrueLevelThroughTheBasicConversion) {
  struct Case {
    double vrms;
    bool probe;
    double expectDb;
  };
  const Case cases[] = {
      {1.0, false, 0},  {0.01, false, -40}, {1e-4, false, -80}, {1e-5, false, -100},
      {100, false, 40}, {0.1, true, 0},     {3.0, true, 29.54},  // probe: the tip sees ten times the input
  };
  for (const Case& c : cases) {
    TFixedSignal sig;
    sig.in.vrms = c.vrms;
    TVirtualMeter m(sig);
    const double reading = EngineReading(m, c.probe);
    // With the probe the wanted reading is the level at its tip: 3.0 V at the input means 30 V
    // there, or 29.54 dB. The check against expectDb guards the table itself.
    const double truth = 20 * std::log10(c.vrms * (c.probe ? 10 : 1));
    EXPECT_NEAR(truth, c.expectDb, 0.01);
    // Half a count of rounding, 0.021 dB, is the whole error.
    EXPECT_NEAR(reading, truth, 0.022) << c.vrms << (c.probe ? " probe" : "");
  }
}

TEST(VirtualMeter, ReportsFreshSlotsFromTheFirstSlotAndKeepTheRest) {
  TFixedSignal sig;
  TVirtualMeter m(sig);
  const std::vector<uint16_t> full = ReadSamples(m);
  ASSERT_EQ(full.size(), 54u);
  const auto ideal = static_cast<uint16_t>(std::lround(TVirtualMeter::IdealCounts(0)));
  // The very first report is already flat, so the lag does not start out from silence.
  for (uint16_t s : full) EXPECT_EQ(s, ideal);

  m.SetFreshSamples(10);
  sig.in.vrms = 0.1;
  uint8_t r[kMeterReportSize];
  ASSERT_TRUE(m.ReadInputReport(r, sizeof r));
  EXPECT_EQ(r[0], 0);
  // The second byte counts the slots that are not fresh: 54 - 10 = 44 here, and 54 when nothing is
  // fresh.
  EXPECT_EQ(r[1], 44);
  std::vector<uint16_t> s;
  UnpackReport(r, [&](uint16_t x) { s.push_back(x); });
  ASSERT_EQ(s.size(), 10u);
  // The lagging part of the fresh samples still shows the level of the last read.
  const auto lower = static_cast<uint16_t>(std::lround(TVirtualMeter::IdealCounts(-20)));
  // The lag is a fraction of a report, so it is scaled by the ten fresh samples to find how many
  // still show 0 dB before the -20 dB level begins.
  const int lagging = static_cast<int>(std::lround(TVirtualMeter::kDefaultLagReports * 10));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s[i], i < lagging ? ideal : lower) << i;
  // A stale slot keeps its old sample.
  EXPECT_EQ(r[2], ideal & 0xFF);

  m.SetFreshSamples(0);
  ASSERT_TRUE(m.ReadInputReport(r, sizeof r));
  EXPECT_EQ(r[1], 54);
}

TEST(VirtualMeter, SilenceAndOverloadClampToTheAdcRange) {
  TFixedSignal sig;
  TVirtualMeter m(sig);
  sig.in.vrms = 0;
  // Zero volts has no finite level in dB, so the meter must clamp the result to count 0 rather
  // than convert it.
  for (uint16_t s : ReadSamples(m)) EXPECT_EQ(s, 0);
  sig.in.vrms = 1e6;  // +120 dBV
  // With the lag on, the first samples would still show the silence of the read before and miss
  // the upper limit.
  m.SetLagReports(0);
  for (uint16_t s : ReadSamples(m)) EXPECT_EQ(s, 4095);
}

TEST(VirtualMeter, ErrorsFollowTheFrequencyAndNoiseIsSeeded) {
  TFixedSignal sig;
  TVirtualMeter m(sig);
  TMeterErrors e;
  e.offsetErrorLowDb = 1;
  e.offsetErrorHighDb = 3;
  e.gainErrorHigh = 0.1;
  m.SetErrors(e);
  sig.in = {1.0, 10};
  // At 10 Hz the low offset error alone counts, so a true 0 dB reads as 1 dB.
  EXPECT_NEAR(EngineReading(m, false), 1, 0.022);
  sig.in = {1.0, 15e6};
  // The offset error acts on the level and the gain error on the counts, in that order: take the
  // counts for 3 dB, add ten percent, then convert back with the basic line.
  const double high = (TVirtualMeter::IdealCounts(3) * 1.1) * TVirtualMeter::BasicGain() + TVirtualMeter::BasicOffset();
  EXPECT_NEAR(EngineReading(m, false), high, 0.03);

  e = {};
  e.noiseCounts = 20;
  e.noiseSeed = 7;
  m.SetErrors(e);
  // The lag ties a report to the read before it; without it, the reports compared below can differ
  // only through their noise.
  m.SetLagReports(0);
  sig.in = {1.0, 1000};
  const std::vector<uint16_t> a = ReadSamples(m);
  // Setting the errors again restarts the noise from its seed. Without this call the second report
  // would carry on the sequence instead of repeating it.
  m.SetErrors(e);
  EXPECT_EQ(ReadSamples(m), a);
  e.noiseSeed = 8;
  m.SetErrors(e);
  EXPECT_NE(ReadSamples(m), a);
  // The chain averages the noise away.
  EXPECT_NEAR(EngineReading(m, false, 200), 0, 0.1);
}

TEST(VirtualMeter, RollOffAndRippleBendAlongTheFrequency) {
  struct Case {
    const char* name;
    double rollOffHz, rippleDb, freqHz, wantDb;
  };
  // The roll-off is first order, so it costs 3.01 dB at the corner. The ripple is one sine per
  // decade: 17.7828 Hz is 10^1.25, a quarter turn past a decade, and gives +1 dB; 5623.41 Hz is
  // 10^3.75 and gives -1 dB. A corner of 0 leaves the roll-off out.
  const Case cases[] = {
      {"roll-off well below its corner", 2e6, 0, 1000, 0}, {"roll-off at its corner", 2e6, 0, 2e6, -3.0103},
      {"roll-off at 15 MHz", 2e6, 0, 15e6, -17.5860},      {"ripple at a decade", 0, 1, 1000, 0},
      {"ripple a quarter decade up", 0, 1, 17.7828, 1},    {"ripple three quarters up", 0, 1, 5623.41, -1},
  };
  for (const Case& c : cases) {
    TFixedSignal sig;
    TVirtualMeter m(sig);
    TMeterErrors e;
    e.rollOffHz = c.rollOffHz;
    e.rippleDb = c.rippleDb;
    m.SetErrors(e);
    sig.in = {1.0, c.freqHz};
    EXPECT_NEAR(EngineReading(m, false), c.wantDb, 0.03) << c.name;  // within a count
  }
}

// ---- Calibration records ---------------------------------------------------

std::vector<uint8_t> WriteReport(int k, float gain, float offset) {
  // A write holds its command in byte 1, the gain from byte 2 and the offset from byte 6, in the
  // machine's own float layout. Values of k from 0 to 27 give commands 0xA0 to 0xBB; a test passes
  // 28 on purpose to get one past the end.
  std::vector<uint8_t> r(10, 0);
  r[1] = static_cast<uint8_t>(0xA0 + k);
  std::memcpy(&r[2], &gain, 4);
  std::memcpy(&r[6], &offset, 4);
  return r;
}

// A status of 0 marks a valid record.
struct TRead {
  float gain, offset;
  uint8_t status;
};

std::vector<TRead> ReadAll(TMeterRecords& rec) {
  uint8_t req[10] = {};
  // The request must come first, as it puts reading back at record 0; the loop then takes all 28
  // and leaves the position past the last one.
  EXPECT_TRUE(rec.SendFeature(req, 10));
  std::vector<TRead> out;
  for (int k = 0; k < 28; ++k) {
    uint8_t b[10];
    // The fill makes a status byte that was never written show up as 0xEE instead of passing for a
    // valid 0.
    std::memset(b, 0xEE, sizeof b);
    EXPECT_TRUE(rec.ReadFeature(b, 10)) << k;
    TRead r;
    // The answer sits one byte earlier than in a write: gain from byte 1, offset from byte 5,
    // status in byte 9.
    std::memcpy(&r.gain, b + 1, 4);
    std::memcpy(&r.offset, b + 5, 4);
    r.status = b[9];
    out.push_back(r);
  }
  return out;
}

TEST(MeterRecords, WritesReadBackInOrderAfterAReadRequest) {
  TMeterRecords rec;
  for (const TRead& r : ReadAll(rec)) EXPECT_NE(r.status, 0);  // a fresh meter holds nothing valid
  for (int k = 0; k < 28; ++k) {
    // Every record gets its own gain and offset, so a swapped or shifted record cannot pass. The
    // checks repeat the same float arithmetic and can compare exactly.
    auto w = WriteReport(k, 0.04f + k * 1e-4f, -107.5f + k);
    ASSERT_TRUE(rec.SendFeature(w.data(), w.size()));
  }
  const auto back = ReadAll(rec);
  for (int k = 0; k < 28; ++k) {
    EXPECT_EQ(back[k].gain, 0.04f + k * 1e-4f) << k;
    EXPECT_EQ(back[k].offset, -107.5f + k) << k;
    EXPECT_EQ(back[k].status, 0) << k;
  }
  uint8_t b[10] = {};
  EXPECT_FALSE(rec.ReadFeature(b, 10));  // past record 27 until the next request
  // The two read requests made through ReadAll are not counted as writes.
  EXPECT_EQ(rec.WritesReceived(), 28);
}

TEST(MeterRecords, RefusedReportsAndTheFaultSwitches) {
  TMeterRecords rec;
  auto w = WriteReport(3, 1.5f, 2.5f);
  // Three refusals: a report one byte short, a command just above the last record and one just
  // below the first.
  EXPECT_FALSE(rec.SendFeature(w.data(), 9));
  auto bad = WriteReport(28, 1, 1);  // 0xBC
  EXPECT_FALSE(rec.SendFeature(bad.data(), bad.size()));
  bad[1] = 0x9F;
  EXPECT_FALSE(rec.SendFeature(bad.data(), bad.size()));

  rec.SetStuckInvalid(3, true);
  ASSERT_TRUE(rec.SendFeature(w.data(), w.size()));
  // A stuck record takes the write and returns the new gain, yet goes on reporting itself as not
  // valid.
  EXPECT_EQ(ReadAll(rec)[3].status, TMeterRecords::kNotValid);
  EXPECT_EQ(ReadAll(rec)[3].gain, 1.5f);

  rec.SetWritesLost(true);
  auto w2 = WriteReport(4, 9, 9);
  // A lost write looks like a success to the sender; only reading back shows that record 4 still
  // holds 0.
  ASSERT_TRUE(rec.SendFeature(w2.data(), w2.size()));
  EXPECT_EQ(ReadAll(rec)[4].gain, 0);

  // Short answers: only the front of the record, and that count.
  rec.SetAnswerLength(5);
  uint8_t req[10] = {}, b[10];
  ASSERT_TRUE(rec.SendFeature(req, 10));
  std::memset(b, 0x33, sizeof b);
  EXPECT_EQ(rec.ReadFeature(b, 10), 5u);
  EXPECT_EQ(b[0], 0);
  // The bytes past the short answer keep their fill, so a caller has to go by the returned count.
  for (int i = 5; i < 10; ++i) EXPECT_EQ(b[i], 0x33) << i;
  rec.SetAnswerLength(10);
  EXPECT_EQ(rec.ReadFeature(b, 10), 10u);

  rec.SetReadsFail(true);
  std::memset(b, 0x33, sizeof b);
  // Only the reading fails here: the request is still accepted, and the failed read returns 0 and
  // leaves the buffer alone.
  ASSERT_TRUE(rec.SendFeature(req, 10));
  EXPECT_FALSE(rec.ReadFeature(b, 10));
  for (uint8_t x : b) EXPECT_EQ(x, 0x33);
}

TEST(MeterRecords, WritesThatFailAfterAChosenCount) {
  TMeterRecords rec;
  rec.SetWritesFailAfter(2);
  for (int k = 0; k < 4; ++k) {
    auto w = WriteReport(k, 1.0f + k, 2);
    // Records 0 and 1 use up the two allowed writes, so 2 and 3 are refused; refused writes are
    // not counted as received.
    EXPECT_EQ(rec.SendFeature(w.data(), w.size()), k < 2) << k;
  }
  uint8_t req[10] = {};
  EXPECT_TRUE(rec.SendFeature(req, 10));  // a read request still goes through
  const auto r = ReadAll(rec);
  EXPECT_EQ(r[1].gain, 2.0f);
  EXPECT_EQ(r[2].status, TMeterRecords::kNotValid);
  EXPECT_EQ(rec.WritesReceived(), 2);
  // A negative count lifts the limit again.
  rec.SetWritesFailAfter(-1);
  auto w = WriteReport(3, 7, 7);
  EXPECT_TRUE(rec.SendFeature(w.data(), w.size()));
  EXPECT_EQ(ReadAll(rec)[3].gain, 7.0f);
}

TEST(MeterRecords, IdealRecordsHoldTheBuiltInLinePerRange) {
  TFixedSignal sig;
  TVirtualMeter m(sig);
  m.StoreIdealRecords();
  TCalibration cal;
  cal.SetBasicCalDefaults();
  const auto r = ReadAll(m.Records());
  for (int k = 0; k < 28; ++k) {
    // Records 1 and 15 to 27 belong to the probe's line, and 0 and 2 to 14 to the direct one.
    const CalEntry e = cal.Entry(k == 1 || k >= 15, kBasicEntry);
    EXPECT_EQ(r[k].gain, e.Gain) << k;
    EXPECT_EQ(r[k].offset, e.Offset) << k;
    EXPECT_EQ(r[k].status, 0) << k;
  }
}

}  // namespace
}  // namespace selvane::sim
