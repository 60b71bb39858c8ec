// SPDX-License-Identifier: GPL-3.0-or-later
#include "calibration/meter_calibration.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "calibration/cal_records.h"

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

// What a job's transfers need, all of it safe off the window thread: the
// holds and the meter's slot are atomics, the meter serialises its own
// transfers.
struct TJobLink {
  TEngine& engine;
  IRecordTransfers& transfers;
  IMeterPort& meter;
  // The meter still sits in its slot: one that has left it (unplugged, or
  // the window closing) gets no more records, so a silent one costs at most
  // the transfer under way.
  bool Present() const { return engine.Selmet.Device() == &meter; }
};

// The read request, then the 28 records in order under a tick hold, which
// is returned to be let go once the records are applied.
std::unique_ptr<TEngine::THold> ReadAll(const TJobLink& j, TImage& image, bool (&ok)[kCalRecords]) {
  TRecordLink link(j.meter);
  link.Send(image[0]);                                                            // the request: ten zero bytes
  auto park = std::make_unique<TEngine::THold>(j.engine, THoldScope::WholeTick);  // no tick meets the records
  for (int k = 0; k < kCalRecords; ++k) {
    ok[k] = j.Present() && link.Read(image[k]);
    j.transfers.BetweenRecords();
  }
  return park;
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

struct TMeterCalibration::TLoadJob {
  IMeterPort* meter;
  bool fresh;  // at a claim, not the reload after a save
  // The tables as the load found them and their known entries; at a claim
  // already with entry 7 of each table not pending on the built-in basic
  // conversion (the reload puts it there under the hold).
  CalTable tables[2];
  uint32_t known[2];
  TImage image = {};
  bool ok[kCalRecords] = {};
  std::unique_ptr<TEngine::THold> hold;  // stands from the first record until they are applied
};

TMeterCalibration::TMeterCalibration(TEngine& engine, TMainControls& controls, IDialogs& dialogs,
                                     IRecordTransfers& transfers)
    : engine_(engine), c_(controls), dialogs_(dialogs), transfers_(&transfers) {}

TMeterCalibration::~TMeterCalibration() { Abandon(); }

void TMeterCalibration::Abandon() {
  abandoned_ = true;
  loadWanted_ = false;
  saveWanted_ = TSaveWanted::None;
  transfers_->Finish();
  // The load's end may never run now: its tick hold goes here.
  if (loading_) loading_->hold.reset();
  loading_.reset();
}

void TMeterCalibration::SetState(TState s) {
  state_ = s;
  // A calibration would meet the records on the meter: not while they move.
  c_.Calibration1.Enabled = s == TState::Idle;
}

void TMeterCalibration::TransferEnded() {
  if (abandoned_) return;
  if (OnTransferEnd) OnTransferEnd();
  // One begun while this one's box stood (a meter plugged in): what was
  // asked for comes after it.
  if (Transferring()) return;
  if (std::exchange(loadWanted_, false)) {
    LoadCalibration();
  } else if (saveWanted_ != TSaveWanted::None) {
    const bool answered = std::exchange(saveWanted_, TSaveWanted::None) == TSaveWanted::Answered;
    if (!answered) return SaveCalibration();
    // Asked and answered before the load that went ahead of it.
    if (IMeterPort* meter = Meter()) return StartSave(*meter);
    NoMeterToSave();
  }
}

IMeterPort* TMeterCalibration::Meter() const { return engine_.Selmet.Device(); }

std::string TMeterCalibration::PendingSuffix() const { return TableSuffix(CalX1Pending, CalX10Pending); }

void TMeterCalibration::LoadCalibration() { BeginLoad(true); }

void TMeterCalibration::StartFromBuiltIn(CalTable (&tables)[2], uint32_t (&known)[2]) {
  c_.Compensationoff1.Checked = true;
  engine_.PublishControls();
  c_.Compensationoff1.Enabled = false;
  // The built-in basic conversion, except in a table still pending, which no
  // tick should see replaced even for a moment.
  TCalibration builtIn;
  builtIn.SetBasicCalDefaults();
  for (bool probe : {false, true}) {
    if (Pending(probe)) continue;
    known[probe] = 0;
    tables[probe][kBasicEntry] = builtIn.Entry(probe, kBasicEntry);
    engine_.Cal.StoreCalTable(tables[probe], probe, 0);
  }
}

bool TMeterCalibration::BeginLoad(bool fresh) {
  if (Transferring()) {
    loadWanted_ = true;  // a meter claimed meanwhile: its records once these have moved
    return true;
  }
  IMeterPort* meter = Meter();
  if (!meter) {
    ShowError(dialogs_, std::string(kNoMeterText) + "\r\n" + kNotReadText);
    return false;
  }
  abandoned_ = false;
  auto job = std::make_shared<TLoadJob>();
  job->meter = meter;
  job->fresh = fresh;
  job->tables[0] = engine_.Cal.Table(false);
  job->tables[1] = engine_.Cal.Table(true);
  job->known[0] = engine_.Cal.KnownEntries(false);
  job->known[1] = engine_.Cal.KnownEntries(true);
  // A meter just claimed starts from what nothing of it is known yet; the
  // meter just saved to keeps its verified table until the records are back
  // (a tick before the hold would otherwise measure through a conversion
  // the meter is not on).
  if (fresh) StartFromBuiltIn(job->tables, job->known);

  SetState(TState::Loading);
  loading_ = job;
  const TJobLink link{engine_, *transfers_, *meter};
  transfers_->Start([job, link] { job->hold = ReadAll(link, job->image, job->ok); }, [this, job] { LoadDone(*job); });
  return true;
}

void TMeterCalibration::LoadDone(TLoadJob& job) {
  loading_.reset();
  // Gone before its records were applied: nothing of them is used, and its
  // removal has said what there is to say.
  if (abandoned_ || Meter() != job.meter) {
    job.hold.reset();
    SetState(TState::Idle);
    return TransferEnded();
  }
  const TImage& image = job.image;
  const bool(&ok)[kCalRecords] = job.ok;
  CalTable(&tables)[2] = job.tables;
  uint32_t(&known)[2] = job.known;
  if (!job.fresh) StartFromBuiltIn(tables, known);  // under the hold: no tick sees it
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
  // The ticks go on with the tables and the settings they belong with; a box
  // below must not hold them up, nor say that records still move.
  job.hold.reset();
  SetState(TState::Idle);

  std::string text;
  if (calErr[0] || calErr[1]) text = kLoadErrorCalText + TableSuffix(calErr[0], calErr[1]) + "\r\n" + kDefaultsUsedText;
  if (compErr[0] || compErr[1])
    text += (text.empty() ? "" : "\r\n") + (kLoadErrorCompText + TableSuffix(compErr[0], compErr[1]));
  if (!text.empty()) {
    // Named only when the other table stays in use.
    text += "\r\n" + (kCompOffText + (usable[0] || usable[1] ? TableSuffix(!usable[0], !usable[1]) : std::string()));
    ShowError(dialogs_, text);
  }
  TransferEnded();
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

namespace {

// Writes the 14 records of one table under a tick hold; true when every
// report went out.
bool WriteTable(const TJobLink& j, bool probe, const CalTable& table) {
  TRecordLink link(j.meter);
  uint8_t slot[kRecordSize] = {};
  TEngine::THold park(j.engine, THoldScope::WholeTick);
  // The basic conversion first (no pause after it), then the others in
  // entry order.
  EncodeWriteRecord(slot, RecordOf(probe, kBasicEntry), table[kBasicEntry]);
  bool sent = j.Present() && link.Send(slot);
  for (int i = 0; i < kCalPoints; ++i) {
    if (i == kBasicEntry) continue;
    EncodeWriteRecord(slot, RecordOf(probe, i), table[i]);
    sent = j.Present() && link.Send(slot) && sent;
    j.transfers.BetweenRecords();
  }
  return sent;
}

// Reads everything back; false when the meter went meanwhile.
bool ReadBack(const TJobLink& j, TImage& image, bool (&ok)[kCalRecords]) {
  j.transfers.BetweenRecords();
  std::fill(&image[0][0], &image[0][0] + sizeof image, uint8_t{0});
  ReadAll(j, image, ok);
  // Gone while the records moved: what it holds is not known.
  return j.Present();
}

}  // namespace

struct TMeterCalibration::TSaveJob {
  IMeterPort* meter;
  bool pending[2];
  CalTable tables[2];
  // The records as the last load read them.
  TImage claimed;
  bool claimedOk[kCalRecords];
  TSaveOutcome outcome[2] = {Stored, Stored};
};

namespace {

// The save's transfers and their verdict, on the transfers' thread.
void RunSave(const TJobLink& j, const bool (&pending)[2], const CalTable (&tables)[2], const TImage& claimed,
             const bool (&claimedOk)[kCalRecords], TSaveOutcome (&outcome)[2]) {
  TImage back = {};
  bool ok[kCalRecords];
  bool sent[2] = {true, true};
  for (bool probe : {false, true}) {
    if (pending[probe]) sent[probe] = WriteTable(j, probe, tables[probe]);
    j.transfers.BetweenRecords();
  }
  const bool present = ReadBack(j, back, ok);

  for (bool probe : {false, true}) {
    if (!pending[probe]) continue;
    int read = 0, stored = 0, unchanged = 0;
    for (int i = 0; i < kCalPoints; ++i) {
      const int k = RecordOf(probe, i);
      if (!ok[k]) continue;
      ++read;
      const TReadRecord got = DecodeReadRecord(back[k]);
      const CalEntry want = tables[probe][i];
      if (got.status == 0 && got.entry.Gain == want.Gain && got.entry.Offset == want.Offset) ++stored;
      if (claimedOk[k] && SameRecord(back[k], claimed[k])) ++unchanged;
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
      const TReadRecord r = DecodeReadRecord(claimed[k]);
      whole = whole && claimedOk[k] && r.status == 0;
      old[i] = r.entry;
    }
    if (!whole) continue;
    WriteTable(j, probe, old);
    if (!ReadBack(j, back, ok)) {
      for (TSaveOutcome& o : outcome)
        if (o == Mixed) o = Unplugged;
      break;
    }
    bool same = true;
    for (int i = 0; i < kCalPoints; ++i) {
      const int k = RecordOf(probe, i);
      same = same && ok[k] && SameRecord(back[k], claimed[k]);
    }
    if (same) outcome[probe] = PutBack;
  }
}

}  // namespace

void TMeterCalibration::NoMeterToSave() {
  ShowError(dialogs_, std::string(kNoMeterText) + "\r\n" + kNotSavedText + PendingSuffix() +
                          (CalX1Pending || CalX10Pending ? std::string("\r\n") + kSaveLaterText : ""));
  if (CalX1Pending || CalX10Pending) c_.Savecalibrationdata1.Enabled = true;
}

void TMeterCalibration::SaveCalibration() {
  // The save under way is the one asked for; one asked for during a load
  // asks once the load is done.
  if (Saving()) return;
  if (Transferring()) {
    if (saveWanted_ == TSaveWanted::None) saveWanted_ = TSaveWanted::Ask;
    return;
  }
  if (!Meter()) return NoMeterToSave();
  if (!dialogs_.Ask(kOverwriteText + PendingSuffix() + "\r\n" + kOverwriteQuestionText)) {
    c_.Savecalibrationdata1.Enabled = true;
    return;
  }
  IMeterPort* meter = Meter();  // the question box let the meter go
  if (!meter) return NoMeterToSave();
  // A load begun while the question stood (a meter plugged in) goes first;
  // the answer stands for the save after it.
  if (Transferring()) {
    saveWanted_ = TSaveWanted::Answered;
    return;
  }
  StartSave(*meter);
}

void TMeterCalibration::StartSave(IMeterPort& meter) {
  abandoned_ = false;
  auto job = std::make_shared<TSaveJob>();
  job->meter = &meter;
  job->pending[0] = CalX1Pending;
  job->pending[1] = CalX10Pending;
  job->tables[0] = engine_.Cal.Table(false);
  job->tables[1] = engine_.Cal.Table(true);
  std::copy(&claimed_[0][0], &claimed_[0][0] + sizeof claimed_, &job->claimed[0][0]);
  std::copy(claimedOk_, claimedOk_ + kCalRecords, job->claimedOk);
  SetState(TState::Saving);
  const TJobLink link{engine_, *transfers_, meter};
  transfers_->Start([job,
                     link] { RunSave(link, job->pending, job->tables, job->claimed, job->claimedOk, job->outcome); },
                    [this, job] { SaveDone(*job); });
}

void TMeterCalibration::SaveDone(TSaveJob& job) {
  SetState(TState::Idle);
  if (abandoned_) return;  // the records have moved, whatever the boxes below say
  const TSaveOutcome(&outcome)[2] = job.outcome;
  const bool(&pending)[2] = job.pending;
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
    if (!pending[probe]) continue;
    failed = failed || outcome[probe] != Stored;
    // What the meter holds is known only when it is the new table, the
    // previous one put back, or the one it held at the last load.
    mixed_[probe] = outcome[probe] == Unplugged || outcome[probe] == NotChecked || outcome[probe] == Mixed;
  }
  if (failed) {
    std::string text;
    for (int o = kOutcomes - 1; o > Stored; --o) {
      const bool x1 = pending[0] && outcome[0] == o, x10 = pending[1] && outcome[1] == o;
      if (!x1 && !x10) continue;
      if (!text.empty()) text += "\r\n\r\n";
      text += reports[o].head + TableSuffix(x1, x10) + "\r\n" + reports[o].body;
    }
    // The new table stays pending and can be saved again.
    c_.Savecalibrationdata1.Enabled = true;
    ShowError(dialogs_, text);
    return TransferEnded();
  }
  CalX1Pending = false;
  CalX10Pending = false;
  c_.Savecalibrationdata1.Enabled = false;
  dialogs_.Message(TMsgKind::Information, kSaveDoneText);
  // The records as they are now, read again; what was asked for meanwhile
  // comes after that. The save is over: a close that waited for it comes
  // now, and abandons a reload still under way.
  // A meter plugged in while "Done." stood is being read already; one
  // unplugged meanwhile is read at its next claim.
  loadWanted_ = false;
  const bool reloading = Transferring() || (Meter() && BeginLoad(false));
  if (OnTransferEnd) OnTransferEnd();
  if (!reloading) TransferEnded();
}

}  // namespace selvane
