// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration records in the meter: loads, saves, their messages and the
// menu states, against a meter that keeps only the records.
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "calibration/cal_records.h"
#include "calibration/meter_calibration.h"
#include "sim/bench_fixture.h"
#include "support/fake_record_meter.h"
#include "support/form_fixture.h"
#include "support/virtual_wait.h"

namespace selvane {
namespace test {
inline void PrintTo(const TShownBox& b, std::ostream* os) { *os << b.caption << ": \"" << b.text << "\""; }
}  // namespace test
namespace {

using test::TFakeRecordMeter;

// The record k the fake meter holds before a test changes it.
CalEntry MeterEntry(int k) { return {0.04f + 0.001f * k, -100.0f - k}; }

// What the built-in defaults put into entry 7.
CalEntry BuiltIn(bool probe) {
  TCalibration c;
  c.SetBasicCalDefaults();
  return c.Entry(probe, kBasicEntry);
}

const std::string kCalErrText = "Error reading calibration data";
const std::string kTail = "\r\nDefault values are used\r\nBasic compensation is turned off";
const std::string kCompErrText = "Error reading basic compensation data";
const std::string kCompTail = "\r\nBasic compensation is turned off";

class MeterCalibrationTest : public ::testing::Test {
 public:
  MeterCalibrationTest() {
    for (int k = 0; k < kCalRecords; ++k) meter.records[k] = {MeterEntry(k).Gain, MeterEntry(k).Offset, 0};
    // Recognisable contents in memory before the load.
    for (bool probe : {false, true}) {
      CalTable t;
      for (int e = 0; e < kCalPoints; ++e) t[e] = {float(e + 1), probe ? 50.0f : 5.0f};
      engine.Cal.StoreCalTable(t, probe);
    }
    before[0] = engine.Cal.Table(false);
    before[1] = engine.Cal.Table(true);
    engine.Selmet.Claim(&meter);
    // A tick hold must stand whenever a record moves, except for the read
    // request, which goes out just before.
    meter.onTransfer = [this] {
      ++transfers;
      if (!engine.EngineHold.TickHeld()) ++unheld;
    };
  }
  // Entry e of a table as the load should leave it when its record was good.
  CalEntry FromMeter(bool probe, int e) { return MeterEntry(RecordOf(probe, e)); }

  test::TFormFixture f;
  TEngine& engine = f.engine;
  TMainForm& form = f.form;
  test::TVirtualWait time{f};
  TFakeRecordMeter meter;
  CalTable before[2];
  int transfers = 0, unheld = 0;
};

TEST_F(MeterCalibrationTest, AllRecordsValid) {
  const int inputReads = meter.inputReads;
  form.LoadCalibration();
  EXPECT_TRUE(f.dialogs.shown.empty());
  for (bool probe : {false, true})
    for (int e = 0; e < kCalPoints; ++e) EXPECT_EQ(engine.Cal.Entry(probe, e), FromMeter(probe, e)) << probe << e;
  EXPECT_TRUE(form.Compensationoff1.Enabled);
  EXPECT_FALSE(form.Compensationoff1.Checked);
  // One read request and 28 reads; only the request without the tick hold.
  ASSERT_EQ(meter.sent.size(), 1u);
  EXPECT_EQ(meter.sent[0], std::vector<uint8_t>(10, 0));
  EXPECT_EQ(meter.recordReads, 28);
  EXPECT_EQ(unheld, 1);
  EXPECT_FALSE(engine.EngineHold.TickHeld());
  // Messages were processed between the records, and no tick read the meter.
  EXPECT_GE(time.now, 28u * 50);
  EXPECT_EQ(meter.inputReads, inputReads);
}

TEST_F(MeterCalibrationTest, RecordsThatAreNotValid) {
  // Each table stands on its own: a table whose basic record is bad gets
  // nothing more; one with a bad compensation record keeps its valid ones;
  // either is then not interpolated, and the other table still is.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::function<void(TFakeRecordMeter&)> spoil;
    std::string message;
    std::set<int> bad;        // records not applied
    std::set<bool> stopped;   // tables whose basic record was bad: nothing else applied
    std::set<bool> complete;  // tables interpolated afterwards
  };
  std::set<int> all, probeRecords;
  for (int k = 0; k < kCalRecords; ++k) all.insert(k);
  for (int k = 1; k < kCalRecords; ++k)
    if (RecordPlace(k).probe) probeRecords.insert(k);
  const Case cases[] = {
      {"every record marked not valid",
       [](TFakeRecordMeter& m) {
         for (auto& r : m.records) r.status = 1;
       },
       kCalErrText + " x1 x10" + kTail,
       all,
       {false, true},
       {}},
      {"one probe compensation record",
       [](TFakeRecordMeter& m) { m.records[20].status = 0x80; },
       kCompErrText + " x10" + kCompTail + " x10",
       {20},
       {},
       {false}},
      {"a failed read of record 0",
       [](TFakeRecordMeter& m) { m.failReads = {0}; },
       kCalErrText + " x1" + kTail + " x1",
       {0},
       {false},
       {true}},
      {"a failed read of a direct compensation record",
       [](TFakeRecordMeter& m) { m.failReads = {5}; },
       kCompErrText + " x1" + kCompTail + " x1",
       {5},
       {},
       {true}},
      {"a gain that is not a number",
       [nan](TFakeRecordMeter& m) { m.records[3].gain = nan; },
       kCompErrText + " x1" + kCompTail + " x1",
       {3},
       {},
       {true}},
      {"an infinite probe offset",
       [inf](TFakeRecordMeter& m) { m.records[1].offset = -inf; },
       kCalErrText + " x10" + kTail + " x10",
       {1},
       {true},
       {false}},
      {"bad records of both tables",
       [](TFakeRecordMeter& m) {
         m.records[14].status = 1;
         m.failReads = {27};
       },
       kCompErrText + " x1 x10" + kCompTail,
       {14, 27},
       {},
       {}},
      {"a bad direct basic record and a bad probe record",
       [](TFakeRecordMeter& m) {
         m.records[0].status = 1;
         m.records[16].status = 1;
       },
       kCalErrText + " x1\r\nDefault values are used\r\n" + kCompErrText + " x10" + kCompTail,
       {0, 16},
       {false},
       {}},
      {"a direct calibration on a fresh meter, its probe records never written",
       [&probeRecords](TFakeRecordMeter& m) {
         for (int k : probeRecords) m.records[k].status = 0xFF;
       },
       kCalErrText + " x10" + kTail + " x10",
       probeRecords,
       {true},
       {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeRecordMeter m;
    for (int k = 0; k < kCalRecords; ++k) m.records[k] = {MeterEntry(k).Gain, MeterEntry(k).Offset, 0};
    c.spoil(m);
    engine.Cal.StoreCalTable(before[0], false);
    engine.Cal.StoreCalTable(before[1], true);
    engine.Selmet.Claim(&m);
    f.dialogs.shown.clear();
    form.LoadCalibration();

    ASSERT_EQ(f.dialogs.shown.size(), 1u);
    EXPECT_EQ(f.dialogs.shown[0], (test::TShownBox{"Error", c.message}));
    const bool someTable = !c.complete.empty();
    EXPECT_EQ(form.Compensationoff1.Checked, !someTable);
    EXPECT_EQ(form.Compensationoff1.Enabled, someTable);
    for (bool probe : {false, true}) {
      EXPECT_EQ(engine.Cal.Complete(probe), c.complete.count(probe) == 1) << probe;
      for (int e = 0; e < kCalPoints; ++e) {
        const int k = RecordOf(probe, e);
        CalEntry want = before[probe][e];
        if (e == kBasicEntry) want = c.bad.count(k) ? BuiltIn(probe) : MeterEntry(k);
        else if (!c.stopped.count(probe) && !c.bad.count(k)) want = MeterEntry(k);
        EXPECT_EQ(engine.Cal.Entry(probe, e), want) << "record " << k;
        EXPECT_TRUE(std::isfinite(engine.Cal.Entry(probe, e).Gain));
        EXPECT_EQ((engine.Cal.KnownEntries(probe) >> e & 1) == 1, !c.stopped.count(probe) && !c.bad.count(k))
            << "record " << k;
      }
    }
    engine.Selmet.Claim(&meter);
  }
}

TEST_F(MeterCalibrationTest, OnlyACompleteTableIsInterpolated) {
  // The probe's records were never written: its readings take the basic
  // conversion alone, with "Basic compensation off" unchecked, while the
  // direct input is interpolated; the menu item still turns both off.
  for (int k = 0; k < kCalRecords; ++k)
    if (RecordPlace(k).probe) meter.records[k].status = 0xFF;
  form.LoadCalibration();
  ASSERT_FALSE(form.Compensationoff1.Checked);
  const double pos = engine.Cal.CalPos[3];  // 80 Hz
  EXPECT_EQ(engine.Cal.CalLookup(false, false, pos), FromMeter(false, 3)) << "the direct table, interpolated";

  // Through the engine's meter path: the level the tick computes (Run up,
  // so the meter's reading, whatever the generator).
  const double at = form.FRAScreen->Markers[1].Pos.load() + engine.PointIndex.load() * engine.SweepStep.load();
  struct Case {
    bool probe, basicOff;
    CalEntry want;
  };
  for (Case c : {Case{false, false, engine.Cal.CalLookup(false, false, at)}, Case{true, false, BuiltIn(true)},
                 Case{false, true, FromMeter(false, kBasicEntry)}, Case{true, true, BuiltIn(true)}}) {
    form.Compensationoff1.Checked = c.basicOff;
    engine.PublishControls();  // as the menu's handler does
    engine.ProcessReport(c.probe);
    EXPECT_DOUBLE_EQ(engine.LevelDb.load(), c.want.Gain * engine.MeterCounts.load() + c.want.Offset)
        << c.probe << c.basicOff;
  }
  EXPECT_NE(engine.Cal.CalLookup(false, false, at), BuiltIn(false));
}

TEST_F(MeterCalibrationTest, FeatureReportsOfOtherLengths) {
  // A record counts only when all its 10 bytes arrived, whatever length the
  // meter declares: declared shorter, or answered shorter (the status byte,
  // or the offset, never came), it is not valid. Longer: the record sits at
  // the front, and the program's reports are zero-padded.
  std::map<int, size_t> allNine;
  for (int k = 0; k < kCalRecords; ++k) allNine[k] = 9;
  const std::string allBad = kCalErrText + " x1 x10" + kTail;
  struct Case {
    const char* name;
    size_t declared;
    std::map<int, size_t> shortReads;
    std::set<int> failReads;
    std::string message;  // empty: every record valid
  };
  const Case cases[] = {
      {"declared 8", 8, {}, {}, allBad},
      {"declared 1", 1, {}, {}, allBad},
      {"declared 0", 0, {}, {}, allBad},
      {"declared 64", 64, {}, {}, ""},
      {"declared 64, answered 10", 64, {{0, 10}, {27, 10}}, {}, ""},
      {"every answer 9 bytes", 10, allNine, {}, allBad},
      {"record 0 answered in 5 bytes", 10, {{0, 5}}, {}, kCalErrText + " x1" + kTail + " x1"},
      {"record 20 answered in 1 byte", 10, {{20, 1}}, {}, kCompErrText + " x10" + kCompTail + " x10"},
      {"declared 64, record 5 failed", 64, {}, {5}, kCompErrText + " x1" + kCompTail + " x1"},
      {"declared 64, record 5 answered in 9 bytes", 64, {{5, 9}}, {}, kCompErrText + " x1" + kCompTail + " x1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    meter.featureLength = c.declared;
    meter.shortReads = c.shortReads;
    meter.failReads = c.failReads;
    meter.sent.clear();
    f.dialogs.shown.clear();
    form.LoadCalibration();
    if (c.message.empty()) {
      EXPECT_TRUE(f.dialogs.shown.empty());
      EXPECT_EQ(engine.Cal.Entry(true, 13), FromMeter(true, 13));
      ASSERT_EQ(meter.sent.size(), 1u);
      EXPECT_EQ(meter.sent[0], std::vector<uint8_t>(c.declared, 0));
    } else {
      ASSERT_EQ(f.dialogs.Texts(), std::vector<std::string>{c.message});
    }
    const bool x1BasicBad = c.message.rfind(kCalErrText + " x1", 0) == 0;
    EXPECT_EQ(engine.Cal.Entry(false, kBasicEntry), x1BasicBad ? BuiltIn(false) : FromMeter(false, kBasicEntry));
  }
  meter.shortReads.clear();
  meter.failReads.clear();
  // A save through the long reports writes and verifies.
  meter.featureLength = 64;
  meter.sent.clear();
  form.MeterCal().CalX1Pending = true;
  f.dialogs.shown.clear();
  f.dialogs.answers = {true};
  form.SaveCalibration();
  EXPECT_EQ(f.dialogs.Texts()[1], "Done.");
  for (size_t i = 1; i < 15; ++i) EXPECT_EQ(meter.sent[i].size(), 64u);
}

TEST_F(MeterCalibrationTest, AnsweringNoKeepsTheTablePending) {
  form.LoadCalibration();
  CalTable fresh;
  for (int e = 0; e < kCalPoints; ++e) fresh[e] = {0.05f, -90.0f - e};
  engine.Cal.StoreCalTable(fresh, true);
  form.MeterCal().CalX10Pending = true;
  const std::string question = "Calibration and basic compensation data x10\r\nwill be overwritten, continue?";

  f.dialogs.answers = {false};
  form.SaveCalibration();
  EXPECT_EQ(f.dialogs.shown.back(), (test::TShownBox{"Question", question}));
  EXPECT_TRUE(form.Savecalibrationdata1.Enabled);
  EXPECT_TRUE(form.MeterCal().CalX10Pending);
  EXPECT_TRUE(meter.written.empty());
  EXPECT_EQ(engine.Cal.Table(true), fresh);

  f.dialogs.shown.clear();
  f.dialogs.answers = {true};
  form.Savecalibrationdata1Click();
  ASSERT_EQ(f.dialogs.shown.size(), 2u);
  EXPECT_EQ(f.dialogs.shown[0], (test::TShownBox{"Question", question}));
  EXPECT_EQ(f.dialogs.shown[1], (test::TShownBox{"Information", "Done."}));
  EXPECT_FALSE(form.Savecalibrationdata1.Enabled);
  EXPECT_FALSE(form.MeterCal().CalX10Pending);
  for (int e = 0; e < kCalPoints; ++e) EXPECT_EQ(meter.records[RecordOf(true, e)].gain, fresh[e].Gain);
  // The reload found all 28 records valid.
  EXPECT_TRUE(form.Compensationoff1.Enabled);
  EXPECT_EQ(engine.Cal.Table(true), fresh);
}

TEST_F(MeterCalibrationTest, SaveOfTheDirectTableOnly) {
  form.LoadCalibration();
  CalTable fresh;
  for (int e = 0; e < kCalPoints; ++e) fresh[e] = {0.03f, -80.0f - e};
  engine.Cal.StoreCalTable(fresh, false);
  form.MeterCal().CalX1Pending = true;
  // Probe records the meter cannot store or read do not decide this save.
  meter.dropWrites = {1, 15, 27};
  meter.records[22].status = 1;
  meter.sent.clear();
  f.dialogs.shown.clear();
  f.dialogs.answers = {true};
  unheld = 0;
  form.SaveCalibration();

  std::vector<int> want = {0};
  for (int k = 2; k <= 14; ++k) want.push_back(k);
  EXPECT_EQ(meter.written, want);
  // Writes and reads under the tick hold; only the read requests of the
  // read-back and of the reload went out before.
  EXPECT_EQ(unheld, 2);
  EXPECT_EQ(f.dialogs.shown[0].text, "Calibration and basic compensation data x1\r\nwill be overwritten, continue?");
  EXPECT_EQ(f.dialogs.shown[1], (test::TShownBox{"Information", "Done."}));
  // The reload after the save reports the probe record; the direct table
  // just saved is interpolated.
  EXPECT_EQ(f.dialogs.shown.at(2), (test::TShownBox{"Error", kCompErrText + " x10" + kCompTail + " x10"}));
  EXPECT_EQ(engine.Cal.Table(false), fresh);
  EXPECT_TRUE(engine.Cal.Complete(false));
  EXPECT_TRUE(form.Compensationoff1.Enabled);
  EXPECT_FALSE(form.Compensationoff1.Checked);
  EXPECT_FALSE(form.MeterCal().CalX1Pending);
}

TEST_F(MeterCalibrationTest, ReadBackThatDiffers) {
  // Records that read back wrong while the others are right: the table read
  // at the load goes back in and is checked. A record the meter keeps
  // spoiling spoils that too, and the meter is left holding a mix.
  struct Case {
    bool x1, x10;
    std::set<int> corrupt, drop;
    std::string tables;
    bool putBack, x1Stored;
  };
  const Case cases[] = {
      {false, true, {20}, {}, " x10", false, false},      {true, true, {3}, {}, " x1", false, false},
      {true, true, {0, 26}, {}, " x1 x10", false, false}, {true, false, {}, {9}, " x1", true, false},
      {true, true, {}, {1, 22}, " x10", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tables);
    for (int k = 0; k < kCalRecords; ++k) meter.records[k] = {MeterEntry(k).Gain, MeterEntry(k).Offset, 0};
    form.LoadCalibration();
    meter.corruptWrites = c.corrupt;
    meter.dropWrites = c.drop;
    CalTable fresh;
    for (int e = 0; e < kCalPoints; ++e) fresh[e] = {0.02f * (e + 1), -70.0f - static_cast<float>(c.tables.size())};
    engine.Cal.StoreCalTable(fresh, false);
    engine.Cal.StoreCalTable(fresh, true);
    form.MeterCal().CalX1Pending = c.x1;
    form.MeterCal().CalX10Pending = c.x10;
    form.Savecalibrationdata1.Enabled = false;
    f.dialogs.shown.clear();
    f.dialogs.answers = {true};
    form.SaveCalibration();
    ASSERT_EQ(f.dialogs.shown.size(), 2u);
    EXPECT_EQ(f.dialogs.shown[1], (test::TShownBox{"Error", "Error writing calibration data" + c.tables + "\r\n" +
                                                                (c.putBack ? kPutBackText : kPartlyWrittenText)}));
    EXPECT_EQ(form.MeterCal().CalX1Pending, c.x1);
    EXPECT_EQ(form.MeterCal().CalX10Pending, c.x10);
    EXPECT_TRUE(form.Savecalibrationdata1.Enabled);  // to try again
    EXPECT_EQ(form.MeterCal().MayHoldMixedTable(), !c.putBack);
    if (!c.putBack) {
      EXPECT_EQ(form.MeterCal().MixedSuffix(), c.tables);
    }
    EXPECT_EQ(engine.Cal.Table(true), fresh);
    for (int k = 0; k < kCalRecords && c.putBack; ++k) {
      const TRecordPlace p = RecordPlace(k);
      EXPECT_EQ(meter.records[k].gain, !p.probe && c.x1Stored ? fresh[p.entry].Gain : MeterEntry(k).Gain) << k;
    }
    // Saved once the meter works again: nothing left to warn of.
    meter.corruptWrites.clear();
    meter.dropWrites.clear();
    f.dialogs.answers = {true};
    form.SaveCalibration();
    EXPECT_EQ(f.dialogs.shown.at(3).text, "Done.");
    EXPECT_FALSE(form.MeterCal().MayHoldMixedTable());
  }
}

TEST_F(MeterCalibrationTest, SaveThatFails) {
  // Each way a save of the direct table can fail: its own words, what the
  // meter holds afterwards, and whether closing the program asks first.
  struct Case {
    const char* name;
    std::function<void(TFakeRecordMeter&, MeterCalibrationTest&)> spoil;
    std::string message;
    bool oldTableInMeter;  // else a mix of new and old records
    bool mixed;
  };
  const std::string head = "Error writing calibration data x1\r\n";
  const Case cases[] = {
      {"the meter ignores every write", [](TFakeRecordMeter& m, MeterCalibrationTest&) { m.storeWrites = 0; },
       head + kNothingStoredText, true, false},
      {"the meter stops after twelve writes and takes no more",
       [](TFakeRecordMeter& m, MeterCalibrationTest&) { m.storeWrites = 12; }, head + kPartlyWrittenText, false, true},
      {"two writes lost, then the meter works again",
       [](TFakeRecordMeter& m, MeterCalibrationTest&) {
         m.dropWrites = {13, 14};
       },
       head + kPutBackText, true, false},
      {"only the read-back fails", [](TFakeRecordMeter& m, MeterCalibrationTest&) { m.failReads = {4}; },
       std::string("Error reading back calibration data x1\r\n") + kNotCheckedText, false, true},
      {"the meter unplugged after twelve writes",
       [](TFakeRecordMeter& m, MeterCalibrationTest& t) {
         t.time.onPass = [&m, &t](uint32_t) {
           if (m.written.size() == 12 && !m.gone) {
             m.gone = true;
             t.engine.Selmet.Release();
           }
         };
       },
       std::string("Meter disconnected while writing calibration data x1\r\n") + kUnpluggedText, false, true},
      {"the meter stops answering before its removal is seen",
       [](TFakeRecordMeter& m, MeterCalibrationTest&) {
         m.storeWrites = 0;
         for (int k = 0; k < kCalRecords; ++k) m.failReads.insert(k);
       },
       std::string("Meter disconnected while writing calibration data x1\r\n") + kUnpluggedText, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.dialogs.shown.clear();
    TFakeRecordMeter meter;
    for (int k = 0; k < kCalRecords; ++k) meter.records[k] = {MeterEntry(k).Gain, MeterEntry(k).Offset, 0};
    time.onPass = nullptr;
    engine.Selmet.Claim(&meter);
    TMeterCalibration cal(engine, form, f.dialogs, f.transfers);
    cal.LoadCalibration();
    CalTable fresh;
    for (int e = 0; e < kCalPoints; ++e) fresh[e] = {0.5f, -80.0f - e};
    engine.Cal.StoreCalTable(fresh, false);
    cal.CalX1Pending = true;
    form.Savecalibrationdata1.Enabled = false;
    c.spoil(meter, *this);
    f.dialogs.answers = {true};
    cal.SaveCalibration();

    ASSERT_EQ(f.dialogs.shown.size(), 2u);
    EXPECT_EQ(f.dialogs.shown[1], (test::TShownBox{"Error", c.message}));
    EXPECT_TRUE(cal.CalX1Pending);
    EXPECT_TRUE(form.Savecalibrationdata1.Enabled);
    EXPECT_EQ(engine.Cal.Table(false), fresh);  // still in use
    EXPECT_EQ(cal.MayHoldMixedTable(), c.mixed);
    if (c.mixed) {
      EXPECT_EQ(cal.MixedSuffix(), " x1");
    }
    int old = 0;
    for (int k = 0; k <= 14; ++k) old += meter.records[k].gain == MeterEntry(k).Gain;
    EXPECT_EQ(old == 15, c.oldTableInMeter) << old << " old records";
    for (int k = 15; k < kCalRecords; ++k) EXPECT_EQ(meter.records[k].gain, MeterEntry(k).Gain);
    EXPECT_FALSE(engine.EngineHold.TickHeld());

    // The meter working (and plugged in) again, a save stores the table
    // and nothing is left to warn of.
    time.onPass = nullptr;
    meter.gone = false;
    meter.storeWrites = -1;
    meter.failReads.clear();
    meter.dropWrites.clear();
    engine.Selmet.Claim(&meter);
    f.dialogs.answers = {true};
    cal.SaveCalibration();
    EXPECT_EQ(f.dialogs.Texts().back(), "Done.");
    EXPECT_FALSE(cal.MayHoldMixedTable());
    for (int e = 0; e < kCalPoints; ++e) EXPECT_EQ(meter.records[RecordOf(false, e)].gain, fresh[e].Gain);
  }
}

TEST_F(MeterCalibrationTest, TwoTablesThatEndDifferently) {
  // One paragraph each, the partly written table first; only it is warned of.
  form.LoadCalibration();
  CalTable fresh;
  for (int e = 0; e < kCalPoints; ++e) fresh[e] = {0.5f, -60.0f};
  engine.Cal.StoreCalTable(fresh, false);
  engine.Cal.StoreCalTable(fresh, true);
  form.MeterCal().CalX1Pending = form.MeterCal().CalX10Pending = true;
  meter.corruptWrites = {4};
  meter.dropWrites = {20};
  f.dialogs.answers = {true};
  form.SaveCalibration();
  EXPECT_EQ(f.dialogs.Texts().back(), "Error writing calibration data x1\r\n" + std::string(kPartlyWrittenText) +
                                          "\r\n\r\nError writing calibration data x10\r\n" + kPutBackText);
  EXPECT_EQ(form.MeterCal().MixedSuffix(), " x1");
  for (int k = 15; k < kCalRecords; ++k) EXPECT_EQ(meter.records[k].gain, MeterEntry(k).Gain) << k;
}

TEST_F(MeterCalibrationTest, AMixedTableAsksBeforeClosing) {
  form.LoadCalibration();
  EXPECT_TRUE(form.CanClose());
  EXPECT_TRUE(f.dialogs.shown.empty());
  CalTable fresh;
  for (int e = 0; e < kCalPoints; ++e) fresh[e] = {0.07f, -75.0f};
  engine.Cal.StoreCalTable(fresh, true);
  form.MeterCal().CalX10Pending = true;
  meter.storeWrites = 5;
  f.dialogs.answers = {true};
  form.SaveCalibration();
  ASSERT_TRUE(form.MeterCal().MayHoldMixedTable());
  // A plug-in again reads the mix but keeps the unsaved table in use.
  f.dialogs.shown.clear();
  form.LoadCalibration();
  EXPECT_EQ(engine.Cal.Table(true), fresh);
  const test::TShownBox question{"Question",
                                 "The meter may hold a partly written calibration table x10\r\n"
                                 "It would be used at the next start. Close the program anyway?"};
  f.dialogs.answers = {false};
  EXPECT_FALSE(form.CanClose());
  f.dialogs.answers = {true};
  EXPECT_TRUE(form.CanClose());
  EXPECT_EQ(f.dialogs.shown, (std::vector<test::TShownBox>{question, question}));
  // Put back later once the meter takes writes again: the table of the load
  // before the failed save, not the mix read since.
  meter.storeWrites = -1;
  meter.dropWrites = {27};
  f.dialogs.shown.clear();
  f.dialogs.answers = {true};
  form.SaveCalibration();
  EXPECT_EQ(f.dialogs.Texts().back(), "Error writing calibration data x10\r\n" + std::string(kPutBackText));
  for (int k = 15; k < 27; ++k) EXPECT_EQ(meter.records[k].gain, MeterEntry(k).Gain) << k;
  EXPECT_FALSE(form.MeterCal().MayHoldMixedTable());
}

TEST_F(MeterCalibrationTest, TheReloadAfterASaveKeepsTheSavedTableUntilItsRecordsAreBack) {
  // The reload's read request goes out before the tick hold: a tick then
  // must still measure through the table just verified, not through the
  // basic conversion alone.
  form.LoadCalibration();
  ASSERT_FALSE(engine.Settings().basicOff);
  CalTable fresh;
  for (int e = 0; e < kCalPoints; ++e) fresh[e] = {0.05f, -90.0f - e};
  engine.Cal.StoreCalTable(fresh, false, kAllCalEntries);
  form.MeterCal().CalX1Pending = true;
  int requests = 0;
  bool basicOffSeen = false, tableLeft = false;
  meter.onTransfer = [&] {
    if (!engine.EngineHold.TickHeld()) {
      ++requests;  // only the read requests go out unheld
      basicOffSeen = basicOffSeen || engine.Settings().basicOff;
      tableLeft = tableLeft || engine.Cal.Table(false) != fresh;
    }
  };
  f.dialogs.answers = {true};
  form.SaveCalibration();
  EXPECT_EQ(f.dialogs.Texts().back(), "Done.");
  EXPECT_EQ(requests, 2);  // the save's read-back and the reload
  EXPECT_FALSE(basicOffSeen);
  EXPECT_FALSE(tableLeft);
  EXPECT_EQ(engine.Cal.Table(false), fresh);
  EXPECT_FALSE(engine.Settings().basicOff);
}

TEST_F(MeterCalibrationTest, NothingPendingWritesNothing) {
  f.dialogs.answers = {true};
  form.SaveCalibration();
  EXPECT_EQ(f.dialogs.shown[0].text, "Calibration and basic compensation data\r\nwill be overwritten, continue?");
  EXPECT_EQ(f.dialogs.shown[1].text, "Done.");
  EXPECT_TRUE(meter.written.empty());
  EXPECT_TRUE(form.Compensationoff1.Enabled);  // reloaded
}

TEST_F(MeterCalibrationTest, MeterGone) {
  CalTable fresh;
  for (int e = 0; e < kCalPoints; ++e) fresh[e] = {0.06f, -60.0f};
  engine.Cal.StoreCalTable(fresh, false);
  form.MeterCal().CalX1Pending = true;
  engine.Selmet.Release();
  form.SaveCalibration();
  form.LoadCalibration();
  EXPECT_EQ(f.dialogs.shown,
            (std::vector<test::TShownBox>{{"Error",
                                           "Meter not connected\r\nCalibration data not saved x1\r\n"
                                           "Plug it in and choose Utilities > Save calibration data."},
                                          {"Error", "Meter not connected\r\nCalibration data not read"}}));
  EXPECT_EQ(transfers, 0);
  EXPECT_TRUE(form.MeterCal().CalX1Pending);
  EXPECT_TRUE(form.Savecalibrationdata1.Enabled);  // to save once it is back
  EXPECT_EQ(engine.Cal.Table(false), fresh);

  // Plugged back: the load at its claim keeps the unsaved table, and the
  // save then writes it.
  engine.Selmet.Claim(&meter);
  f.dialogs.shown.clear();
  form.LoadCalibration();
  EXPECT_TRUE(f.dialogs.shown.empty());
  EXPECT_EQ(engine.Cal.Table(false), fresh);
  EXPECT_EQ(engine.Cal.Entry(true, 3), FromMeter(true, 3));
  f.dialogs.answers = {true};
  form.Savecalibrationdata1Click();
  EXPECT_EQ(f.dialogs.shown.back().text, "Done.");
  EXPECT_EQ(meter.records[0].gain, fresh[kBasicEntry].Gain);
  EXPECT_EQ(engine.Cal.Table(false), fresh);
}

TEST_F(MeterCalibrationTest, MeterUnpluggedDuringTheTransfer) {
  // Gone after the tenth record: the rest fail, and that is reported.
  time.onPass = [this](uint32_t) {
    if (meter.recordReads == 10) meter.gone = true;
  };
  form.LoadCalibration();
  EXPECT_EQ(f.dialogs.Texts(), std::vector<std::string>{kCompErrText + " x1 x10" + kCompTail});
  EXPECT_EQ(engine.Cal.Entry(false, 3), FromMeter(false, 3));
  EXPECT_EQ(engine.Cal.Entry(true, 3), before[1][3]);
  EXPECT_FALSE(engine.EngineHold.TickHeld());
}

TEST_F(MeterCalibrationTest, MeterOutOfItsSlotDuringTheLoad) {
  // Unplugged after the tenth record: it gets no further transfer, none of
  // its records is applied and nothing is said of them (the removal said
  // what there is to say); the ticks run again.
  time.onPass = [this](uint32_t) {
    if (meter.recordReads == 10 && engine.Selmet.Present()) engine.Selmet.Release();
  };
  form.LoadCalibration();
  EXPECT_TRUE(f.dialogs.shown.empty());
  EXPECT_EQ(transfers, 11);  // the request and ten records
  EXPECT_EQ(engine.Cal.Entry(false, 3), before[0][3]);
  EXPECT_EQ(engine.Cal.Entry(false, kBasicEntry), BuiltIn(false));
  EXPECT_FALSE(form.Compensationoff1.Enabled);
  EXPECT_FALSE(form.MeterCal().Transferring());
  EXPECT_FALSE(engine.EngineHold.TickHeld());
}

TEST(MeterCalibrationLink, ShortAnswersFromTheMeterThroughTheWholeLink) {
  // The virtual meter answers its record reads in fewer bytes: through the
  // bus and the device object the count reaches the load, which takes no
  // record (9: the status byte never came; 5: a zero offset would read
  // 2000 counts as +84.6 dB; 1: a zero line).
  for (size_t n : {size_t{9}, size_t{5}, size_t{1}, size_t{10}}) {
    SCOPED_TRACE(n);
    sim::TBenchFixture f;
    f.bench.Meter().Records().SetAnswerLength(n);
    f.PlugBoth();
    if (n == 10) {
      EXPECT_TRUE(f.dialogs.shown.empty());
      EXPECT_TRUE(f.engine.Cal.Complete(false) && f.engine.Cal.Complete(true));
      continue;
    }
    EXPECT_EQ(f.dialogs.shown, (std::vector<test::TShownBox>{{"Error", kCalErrText + " x1 x10" + kTail}}));
    EXPECT_TRUE(f.form.Compensationoff1.Checked);
    EXPECT_FALSE(f.form.Compensationoff1.Enabled);
    for (bool probe : {false, true}) {
      EXPECT_EQ(f.engine.Cal.Entry(probe, kBasicEntry), BuiltIn(probe));
      EXPECT_FALSE(f.engine.Cal.Complete(probe));
    }
  }
}

}  // namespace
}  // namespace selvane
