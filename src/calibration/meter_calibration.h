// SPDX-License-Identifier: GPL-3.0-or-later
// The two calibration tables in the meter's memory: read at every claim of
// the meter, written and verified after a calibration. Called on the window
// thread; the records move on the transfers' own thread (IRecordTransfers)
// under a tick hold, so that no tick talks to the meter meanwhile, and the
// window handles the outcome when the transfer's end is posted back.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "calibration/cal_records.h"
#include "calibration/record_transfers.h"
#include "controls/main_controls.h"
#include "engine/engine.h"
#include "window_ports/dialogs.h"

namespace selvane {

inline constexpr const char* kLoadErrorCalText = "Error reading calibration data";
inline constexpr const char* kLoadErrorCompText = "Error reading basic compensation data";
inline constexpr const char* kDefaultsUsedText = "Default values are used";
inline constexpr const char* kCompOffText = "Basic compensation is turned off";
inline constexpr const char* kOverwriteText = "Calibration and basic compensation data";
inline constexpr const char* kOverwriteQuestionText = "will be overwritten, continue?";
inline constexpr const char* kWriteErrorText = "Error writing calibration data";
inline constexpr const char* kReadBackErrorText = "Error reading back calibration data";
inline constexpr const char* kUnpluggedSavingText = "Meter disconnected while writing calibration data";
// The lines after the headline of each way a save can fail: what happened,
// what the meter now holds, what to do.
inline constexpr const char* kNothingStoredText =
    "The meter stored none of the records:\r\nit still holds its previous table.\r\n"
    "The new table is used until the program ends.\r\n"
    "Check the meter, then choose Utilities > Save calibration data again.";
inline constexpr const char* kPutBackText =
    "The meter stopped storing the records part-way.\r\n"
    "Its previous table was put back and checked.\r\n"
    "The new table is used until the program ends.\r\n"
    "Choose Utilities > Save calibration data to try again.";
inline constexpr const char* kPartlyWrittenText =
    "The meter stopped storing the records part-way,\r\nand its previous table could not be put back.\r\n"
    "It now holds a partly written table,\r\nwhich it would use at the next start.\r\n"
    "Choose Utilities > Save calibration data again before closing the program.";
inline constexpr const char* kNotCheckedText =
    "All records were sent, but the meter did not answer\r\nwhen they were read back, so they are not checked.\r\n"
    "It may hold the new table or a partly written one.\r\n"
    "Choose Utilities > Save calibration data again before closing the program.";
inline constexpr const char* kUnpluggedText =
    "It may hold a partly written table,\r\nwhich it would use at the next start.\r\n"
    "Plug it in again and choose Utilities > Save calibration data before closing the program.";
inline constexpr const char* kSaveLaterText = "Plug it in and choose Utilities > Save calibration data.";
inline constexpr const char* kMixedOnCloseText = "The meter may hold a partly written calibration table";
inline constexpr const char* kMixedOnCloseQuestionText =
    "It would be used at the next start. Close the program anyway?";
inline constexpr const char* kSaveDoneText = "Done.";
inline constexpr const char* kNoMeterText = "Meter not connected";
inline constexpr const char* kNotSavedText = "Calibration data not saved";
inline constexpr const char* kNotReadText = "Calibration data not read";

// " x1", " x10", both or neither.
std::string TableSuffix(bool x1, bool x10);

class TMeterCalibration {
 public:
  TMeterCalibration(TEngine& engine, TMainControls& controls, IDialogs& dialogs, IRecordTransfers& transfers);
  ~TMeterCalibration();
  TMeterCalibration(const TMeterCalibration&) = delete;
  TMeterCalibration& operator=(const TMeterCalibration&) = delete;

  // Where the records move from now on; only while none move.
  void UseTransfers(IRecordTransfers& transfers) { transfers_ = &transfers; }

  // Reads all 28 records and applies the valid ones. A table is interpolated
  // only when all its 14 records were valid; "&Basic compensation off" is
  // unlocked when one of the two tables is, and the other then stays on its
  // basic conversion (the message names it). A table still pending
  // (measured, not yet saved) is left as it is, so a re-plugged meter does
  // not overwrite an unsaved calibration. Returns once the read has begun;
  // no tick runs until the records are applied. Asked for while records
  // move, it runs once they have moved; a meter gone before its records
  // arrived gets nothing applied and no message.
  void LoadCalibration();
  // Asks, writes the pending tables, reads everything back and compares;
  // on success clears the flags and loads again. A save that fails says
  // what the meter now holds; one that stopped part-way puts back the table
  // read at the last load and checks it. Returns once the writes have
  // begun; asked for while records move, it asks once they have moved.
  void SaveCalibration();

  // A calibration has measured the whole table of the input: it is pending
  // and, being complete, may be used at once, also on a meter whose own
  // records left the compensation locked.
  void TableMeasured(bool probe);

  // Set by the calibration for the table it measured; cleared by a
  // successful save.
  bool CalX1Pending = false;
  bool CalX10Pending = false;

  // A transfer is under way: a load or a save, from its start until the
  // window has applied its records or its verdict (not while its boxes
  // stand).
  bool Transferring() const { return state_ != TState::Idle; }
  bool Saving() const { return state_ == TState::Saving; }
  // Window thread, after each transfer's end has been handled.
  std::function<void()> OnTransferEnd;

  // The close, once the meter has left its slot: the transfer under way
  // stops after its record and is waited for (one transfer at most); its end
  // and what was asked for after it are dropped.
  void Abandon();

  // A failed save may have left a mix of new and old records in the meter
  // (only an unsaved table can be behind it); the tables concerned.
  bool MayHoldMixedTable() const { return mixed_[0] || mixed_[1]; }
  std::string MixedSuffix() const { return TableSuffix(mixed_[0], mixed_[1]); }

 private:
  IMeterPort* Meter() const;
  std::string PendingSuffix() const;
  bool Pending(bool probe) const { return probe ? CalX10Pending : CalX1Pending; }
  // Starts a load; false when there was none to start (no meter). `fresh`:
  // at a claim, when the controls and tables start from the built-in basic
  // conversion at once; else (the reload after a save) only under the hold.
  bool BeginLoad(bool fresh);
  // "&Basic compensation off" checked and locked, entry 7 of each table not
  // pending on the built-in basic conversion, its entries unknown.
  void StartFromBuiltIn(CalTable (&tables)[2], uint32_t (&known)[2]);
  // The save's transfers, once asked and answered.
  void StartSave(IMeterPort& meter);
  void NoMeterToSave();
  struct TLoadJob;
  struct TSaveJob;
  // Window thread: a transfer's end, posted back.
  void LoadDone(TLoadJob& job);
  void SaveDone(TSaveJob& job);
  // The end handled: the load or save asked for meanwhile, if any.
  void TransferEnded();

  enum class TState { Idle, Loading, Saving };
  // The state, and "&Calibration" enabled only while no records move.
  void SetState(TState s);
  // A save asked for during a load: to be asked, or asked and answered Yes.
  enum class TSaveWanted { None, Ask, Answered };

  TEngine& engine_;
  TMainControls& c_;
  IDialogs& dialogs_;
  IRecordTransfers* transfers_;
  TState state_ = TState::Idle;
  bool loadWanted_ = false;
  TSaveWanted saveWanted_ = TSaveWanted::None;
  bool abandoned_ = false;
  std::shared_ptr<TLoadJob> loading_;  // the load under way, for Abandon
  // The records as the last load read them, whether each arrived whole; a
  // table that may be mixed keeps those of the load before its failed save.
  uint8_t claimed_[kCalRecords][kRecordSize] = {};
  bool claimedOk_[kCalRecords] = {};
  bool mixed_[2] = {false, false};
};

}  // namespace selvane
