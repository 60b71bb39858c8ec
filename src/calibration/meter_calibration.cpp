// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/meter_calibration.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "calibration/cal_records.h"
#include "window_ports/wait_ms.h"

namespace selvane {

namespace {

using TImage = uint8_t[kCalRecords][kRecordSize];

// A feature report longer than any HID report can be is not taken at its word.
constexpr size_t kMaxFeatureLength = 65536;

// One record at a time through the meter's feature reports, whatever their
// length: a shorter report carries the front of the slot, a longer one the
// slot followed by zeros; nothing is read or written past the 10 bytes.
class TRecordLink {
 public:
  explicit TRecordLink(IMeterPort& m) : m_(m), len_(std::min(m.FeatureReportLength(), kMaxFeatureLength)) {
    if (len_ > kRecordSize) scratch_.resize(len_);
  }
  // True when the report went out.
  bool Send(const uint8_t* slot) {
    if (len_ == 0) return false;
    if (len_ <= kRecordSize) return m_.SendFeature(slot, len_);
    std::fill(scratch_.begin(), scratch_.end(), uint8_t{0});
    std::copy(slot, slot + kRecordSize, scratch_.begin());
    return m_.SendFeature(scratch_.data(), len_);
  }
  // True only when the whole record arrived, status byte included: a report
  // declared or answered shorter than 10 bytes is not a record. A failed
  // transfer leaves the slot as it was.
  bool Read(uint8_t* slot) {
    if (len_ == 0) return false;
    if (len_ <= kRecordSize) return m_.ReadFeature(slot, len_) >= kRecordSize;
    std::fill(scratch_.begin(), scratch_.end(), uint8_t{0});
    if (m_.ReadFeature(scratch_.data(), len_) < kRecordSize) return false;
    std::copy(scratch_.begin(), scratch_.begin() + kRecordSize, slot);
    return true;
  }

 private:
  IMeterPort& m_;
  size_t len_;
  std::vector<uint8_t> scratch_;
};

// Read request, then the 28 records in order, messages processed after each.
void ReadAll(TEngine& engine, TRecordLink& link, TImage& image, bool (&ok)[kCalRecords]) {
  link.Send(image[0]);                                 // the request: ten zero bytes
  TEngine::THold park(engine, THoldScope::WholeTick);  // no tick meets the records
  for (int k = 0; k < kCalRecords; ++k) {
    ok[k] = link.Read(image[k]);
    WaitMs(0);
  }
}

// A record counts only when it arrived whole, says it is valid, and holds
// numbers a level can be computed from.
bool Usable(const TImage& image, const bool (&ok)[kCalRecords], int k, CalEntry& e) {
  if (!ok[k]) return false;
  const TReadRecord r = DecodeReadRecord(image[k]);
  if (r.status != 0 || !std::isfinite(r.entry.Gain) || !std::isfinite(r.entry.Offset)) return false;
  e = r.entry;
  return true;
}

}  // namespace

std::string TableSuffix(bool x1, bool x10) { return std::string(x1 ? " x1" : "") + (x10 ? " x10" : ""); }

TMeterCalibration::TMeterCalibration(TEngine& engine, TMainControls& controls, IDialogs& dialogs)
    : engine_(engine), c_(controls), dialogs_(dialogs) {}

IMeterPort* TMeterCalibration::Meter() const { return engine_.Selmet.Device(); }

std::string TMeterCalibration::PendingSuffix() const { return TableSuffix(CalX1Pending, CalX10Pending); }

void TMeterCalibration::LoadCalibration() {
  if (transferring_) return;
  IMeterPort* meter = Meter();
  if (!meter) {
    ShowError(dialogs_, std::string(kNoMeterText) + "\r\n" + kNotReadText);
    return;
  }
  c_.Compensationoff1.Checked = true;
  engine_.PublishControls();
  c_.Compensationoff1.Enabled = false;
  // The built-in basic conversion, except in a table still pending, which no
  // tick should see replaced even for a moment.
  CalTable tables[2] = {engine_.Cal.Table(false), engine_.Cal.Table(true)};
  uint32_t known[2] = {engine_.Cal.KnownEntries(false), engine_.Cal.KnownEntries(true)};
  TCalibration builtIn;
  builtIn.SetBasicCalDefaults();
  for (bool probe : {false, true}) {
    if (Pending(probe)) continue;
    known[probe] = 0;
    tables[probe][kBasicEntry] = builtIn.Entry(probe, kBasicEntry);
    engine_.Cal.StoreCalTable(tables[probe], probe, 0);
  }

  TImage image = {};
  bool ok[kCalRecords];
  transferring_ = true;
  {
    TRecordLink link(*meter);
    ReadAll(engine_, link, image, ok);
  }
  transferring_ = false;
  for (int k = 0; k < kCalRecords; ++k) {
    if (mixed_[RecordPlace(k).probe]) continue;
    std::copy(image[k], image[k] + kRecordSize, claimed_[k]);
    claimedOk_[k] = ok[k];
  }

  // Each table on its own, its basic conversion first: without it the rest
  // of that table is not applied. The two inputs are calibrated apart, so a
  // meter whose probe was never calibrated still has a usable direct table.
  bool calErr[2] = {false, false}, compErr[2] = {false, false};
  for (bool probe : {false, true}) {
    if (Pending(probe)) continue;
    CalEntry e;
    if (!Usable(image, ok, RecordOf(probe, kBasicEntry), e)) {
      calErr[probe] = true;
      continue;
    }
    tables[probe][kBasicEntry] = e;
    known[probe] |= 1u << kBasicEntry;
    for (int i = 0; i < kCalPoints; ++i) {
      if (i == kBasicEntry) continue;
      if (Usable(image, ok, RecordOf(probe, i), e)) {
        tables[probe][i] = e;
        known[probe] |= 1u << i;
      } else {
        compErr[probe] = true;
      }
    }
  }
  for (bool probe : {false, true}) {
    if (Pending(probe)) continue;
    engine_.Cal.StoreCalTable(tables[probe], probe, known[probe]);
  }
  const bool usable[2] = {engine_.Cal.Complete(false), engine_.Cal.Complete(true)};
  if (usable[0] || usable[1]) {
    c_.Compensationoff1.Enabled = true;
    c_.Compensationoff1.Checked = false;
    engine_.PublishControls();
  }

  std::string text;
  if (calErr[0] || calErr[1]) text = kLoadErrorCalText + TableSuffix(calErr[0], calErr[1]) + "\r\n" + kDefaultsUsedText;
  if (compErr[0] || compErr[1])
    text += (text.empty() ? "" : "\r\n") + (kLoadErrorCompText + TableSuffix(compErr[0], compErr[1]));
  if (text.empty()) return;
  // Named only when the other table stays in use.
  text += "\r\n" + (kCompOffText + (usable[0] || usable[1] ? TableSuffix(!usable[0], !usable[1]) : std::string()));
  ShowError(dialogs_, text);
}

void TMeterCalibration::TableMeasured(bool probe) {
  (probe ? CalX10Pending : CalX1Pending) = true;
  if (!c_.Compensationoff1.Enabled) {
    c_.Compensationoff1.Enabled = true;
    c_.Compensationoff1.Checked = false;
    engine_.PublishControls();
  }
}

namespace {

// How the save of one table ended, from the read-backs; Mixed becomes PutBack
// once the previous table is back and checked.
enum TSaveOutcome { Stored, NothingStored, PutBack, NotChecked, Mixed, Unplugged, kOutcomes };

// Gain, Offset and status as the meter sent them.
bool SameRecord(const uint8_t* a, const uint8_t* b) { return std::equal(a + 1, a + kRecordSize, b + 1); }

}  // namespace

bool TMeterCalibration::WriteTable(IMeterPort& meter, bool probe, const CalTable& table) {
  TRecordLink link(meter);
  uint8_t slot[kRecordSize] = {};
  TEngine::THold park(engine_, THoldScope::WholeTick);
  // The basic conversion first, then the others in entry order.
  int k = RecordOf(probe, kBasicEntry);
  EncodeWriteRecord(slot, k, table[kBasicEntry]);
  bool sent = link.Send(slot);
  for (int i = 0; i < kCalPoints; ++i) {
    if (i == kBasicEntry) continue;
    k = RecordOf(probe, i);
    EncodeWriteRecord(slot, k, table[i]);
    sent = link.Send(slot) && sent;
    WaitMs(0);
  }
  return sent;
}

bool TMeterCalibration::ReadBack(IMeterPort& meter, TImage& image, bool (&ok)[kCalRecords]) {
  WaitMs(0);
  std::fill(&image[0][0], &image[0][0] + sizeof image, uint8_t{0});
  TRecordLink link(meter);
  ReadAll(engine_, link, image, ok);
  // Gone while the records moved: what it holds is not known.
  return Meter() == &meter;
}

void TMeterCalibration::SaveCalibration() {
  if (transferring_) return;
  const std::string suffix = PendingSuffix();
  auto noMeter = [&] {
    ShowError(dialogs_, std::string(kNoMeterText) + "\r\n" + kNotSavedText + suffix +
                            (CalX1Pending || CalX10Pending ? std::string("\r\n") + kSaveLaterText : ""));
    if (CalX1Pending || CalX10Pending) c_.Savecalibrationdata1.Enabled = true;
  };
  if (!Meter()) return noMeter();
  if (!dialogs_.Ask(kOverwriteText + suffix + "\r\n" + kOverwriteQuestionText)) {
    c_.Savecalibrationdata1.Enabled = true;
    return;
  }
  IMeterPort* meter = Meter();  // the question box let the meter go
  if (!meter) return noMeter();

  const CalTable tables[2] = {engine_.Cal.Table(false), engine_.Cal.Table(true)};
  TImage back = {};
  bool ok[kCalRecords];
  transferring_ = true;
  bool sent[2] = {true, true};
  for (bool probe : {false, true}) {
    if (Pending(probe)) sent[probe] = WriteTable(*meter, probe, tables[probe]);
    WaitMs(0);
  }
  const bool present = ReadBack(*meter, back, ok);

  TSaveOutcome outcome[2] = {Stored, Stored};
  for (bool probe : {false, true}) {
    if (!Pending(probe)) continue;
    int read = 0, stored = 0, unchanged = 0;
    for (int i = 0; i < kCalPoints; ++i) {
      const int k = RecordOf(probe, i);
      if (!ok[k]) continue;
      ++read;
      const TReadRecord got = DecodeReadRecord(back[k]);
      const CalEntry want = tables[probe][i];
      if (got.status == 0 && got.entry.Gain == want.Gain && got.entry.Offset == want.Offset) ++stored;
      if (claimedOk_[k] && SameRecord(back[k], claimed_[k])) ++unchanged;
    }
    TSaveOutcome& o = outcome[probe];
    // A meter that takes no write and answers no read is as good as gone,
    // whether or not its removal has been seen yet.
    if (!present || (read == 0 && !sent[probe])) o = Unplugged;
    else if (stored == kCalPoints) o = Stored;
    else if (unchanged == kCalPoints) o = NothingStored;
    else if (stored == read && sent[probe]) o = NotChecked;  // every record that answered was right
    else o = Mixed;
  }

  // A table stopped part-way: the one read at the last load goes back in,
  // when every record of it was there to be read and can be written (a
  // record the meter marked not valid cannot be written as such).
  for (bool probe : {false, true}) {
    if (outcome[probe] != Mixed) continue;
    CalTable old{};
    bool whole = true;
    for (int i = 0; i < kCalPoints; ++i) {
      const int k = RecordOf(probe, i);
      const TReadRecord r = DecodeReadRecord(claimed_[k]);
      whole = whole && claimedOk_[k] && r.status == 0;
      old[i] = r.entry;
    }
    if (!whole) continue;
    WriteTable(*meter, probe, old);
    if (!ReadBack(*meter, back, ok)) {
      for (TSaveOutcome& o : outcome)
        if (o == Mixed) o = Unplugged;
      break;
    }
    bool same = true;
    for (int i = 0; i < kCalPoints; ++i) {
      const int k = RecordOf(probe, i);
      same = same && ok[k] && SameRecord(back[k], claimed_[k]);
    }
    if (same) outcome[probe] = PutBack;
  }
  transferring_ = false;

  // One paragraph per way it ended, naming its tables, the worst first.
  struct TReport {
    const char* head;
    const char* body;
  };
  TReport reports[kOutcomes] = {};
  reports[Unplugged] = {kUnpluggedSavingText, kUnpluggedText};
  reports[Mixed] = {kWriteErrorText, kPartlyWrittenText};
  reports[NotChecked] = {kReadBackErrorText, kNotCheckedText};
  reports[PutBack] = {kWriteErrorText, kPutBackText};
  reports[NothingStored] = {kWriteErrorText, kNothingStoredText};
  bool failed = false;
  for (bool probe : {false, true}) {
    if (!Pending(probe)) continue;
    failed = failed || outcome[probe] != Stored;
    // What the meter holds is known only when it is the new table, the
    // previous one put back, or the one it held at the last load.
    mixed_[probe] = outcome[probe] == Unplugged || outcome[probe] == NotChecked || outcome[probe] == Mixed;
  }
  if (failed) {
    std::string text;
    for (int o = kOutcomes - 1; o > Stored; --o) {
      const bool x1 = CalX1Pending && outcome[0] == o, x10 = CalX10Pending && outcome[1] == o;
      if (!x1 && !x10) continue;
      if (!text.empty()) text += "\r\n\r\n";
      text += reports[o].head + TableSuffix(x1, x10) + "\r\n" + reports[o].body;
    }
    // The new table stays pending and can be saved again.
    c_.Savecalibrationdata1.Enabled = true;
    ShowError(dialogs_, text);
    return;
  }
  CalX1Pending = false;
  CalX10Pending = false;
  c_.Savecalibrationdata1.Enabled = false;
  dialogs_.Message(TMsgKind::Information, kSaveDoneText);
  LoadCalibration();
}

}  // namespace selvane
