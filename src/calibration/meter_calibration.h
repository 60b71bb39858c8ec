// The two calibration tables in the meter's memory: read at every claim of
// the meter, written and verified after a calibration. Window thread only;
// the transfers park the engine's tick guard so that no tick talks to the
// meter meanwhile, and let the window process its messages between records.
#pragma once

#include <string>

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
inline constexpr const char* kSaveDoneText = "Done.";
inline constexpr const char* kNoMeterText = "Meter not connected";
inline constexpr const char* kNotSavedText = "Calibration data not saved";
inline constexpr const char* kNotReadText = "Calibration data not read";

class TMeterCalibration {
 public:
  TMeterCalibration(TEngine& engine, TMainControls& controls, IDialogs& dialogs);

  // Reads all 28 records and applies the valid ones. A table is interpolated
  // only when all its 14 records were valid; "&Basic compensation off" is
  // unlocked when one of the two tables is, and the other then stays on its
  // basic conversion (the message names it). A table still pending
  // (measured, not yet saved) is left as it is, so a re-plugged meter does
  // not overwrite an unsaved calibration.
  void LoadCalibration();
  // Asks, writes the pending tables, reads everything back and compares;
  // on success clears the flags and loads again.
  void SaveCalibration();

  // A calibration has measured the whole table of the input: it is pending
  // and, being complete, may be used at once, also on a meter whose own
  // records left the compensation locked.
  void TableMeasured(bool probe);

  // Set by the calibration for the table it measured; cleared by a
  // successful save.
  bool CalX1Pending = false;
  bool CalX10Pending = false;

  // A transfer is under way (message processing between records may run
  // other handlers, which must not start another).
  bool Transferring() const { return transferring_; }

 private:
  IMeterPort* Meter() const;
  std::string PendingSuffix() const;
  bool Pending(bool probe) const { return probe ? CalX10Pending : CalX1Pending; }

  TEngine& engine_;
  TMainControls& c_;
  IDialogs& dialogs_;
  bool transferring_ = false;
};

// " x1", " x10", both or neither.
std::string TableSuffix(bool x1, bool x10);

}  // namespace selvane
