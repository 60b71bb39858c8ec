// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration dialog as plain state: its caption, buttons, memo and
// progress, and the procedure that measures the meter against the generator
// by pressing the main window's controls as a user would. The Qt dialog is a
// view of it. Window thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "calibration/least_squares.h"
#include "controls/controls.h"
#include "engine/cal_lookup.h"
#include "graph/ch_buffer.h"
#include "graph/trace_points.h"

namespace selvane {

class IGeneratorPort;
class IMeterPort;
class TMainForm;
struct TSpeedButton;

enum class TModalResult { None, OK, Cancel };

inline constexpr const char* kCalibrCaption = "  Calibration";
// What to connect and press, for the direct input and for the probe.
inline constexpr const char* kCalibrIntroText =
    "Direct input calibration (x1):\r\nconnect the generator output straight\r\nto the meter input.\r\n"
    "(For the probe, press \"Probe 10:1\"\r\nand open this dialog again.)\r\n"
    "Press <OK> to start calibration.\r\nPress <Cancel> to quit.";
inline constexpr const char* kCalibrProbeIntroText =
    "Probe calibration (x10):\r\nconnect the 10:1 probe between the\r\ngenerator output and the meter input.\r\n"
    "Press <OK> to start calibration.\r\nPress <Cancel> to quit.";
inline constexpr const char* kCalibrStartText = "Performing calibration x1";
inline constexpr const char* kInitialScanText = "Initial scan.";
inline constexpr const char* kMeasuringText = "Calibration and basic compensation.\r\nPlease wait.";
inline constexpr const char* kResultScanText = "Done.\r\nResulting scan.";
// The second line of the LeastSquares message, followed by the frequency.
inline constexpr const char* kFitKeptText = "The previous calibration is kept at ";
inline constexpr const char* kFitBasicText = "The basic conversion is used at ";
inline constexpr const char* kInstrumentLostText =
    "An instrument was disconnected\r\nCalibration stopped, nothing changed";
inline constexpr const char* kNoLevelRangeText =
    "Stopped: no room between the levels.\r\nCheck intercept= and maxsine=\r\nin Selvane.cfg. Press <Cancel>.";
inline constexpr const char* kMeterSilentText =
    "Stopped: the meter did not answer in time.\r\nNothing was saved. Press <Cancel>.";
// After a Cancel during the resulting scan: the new table stays in use.
inline constexpr const char* kKeptUnsavedText = "The new calibration is in use but not saved";
inline constexpr const char* kKeptUnsavedNextText = "Choose Utilities > Save calibration data to keep it in the meter.";

// A memo's text as lines; texts carry CR LF between lines.
struct TMemo {
  // Adds the text's lines after the last line.
  void Add(const std::string& text);
  void Clear() { Lines.clear(); }
  // Every line followed by CR LF.
  std::string Text() const;
  std::vector<std::string> Lines;
};

class TCalibrDialog {
 public:
  explicit TCalibrDialog(TMainForm& form);

  // Shows the dialog: FormShow, the view's modal loop until a result is
  // set, FormClose; returns the result.
  TModalResult ShowModal();
  void FormShow();
  void FormClose();
  // The whole calibration, some 95 s of waiting with messages processed.
  void OKBtnClick();
  // Cancel, Escape or the close box: the procedure ends at its next wait.
  void CancelBtnClick() { ModalResult = TModalResult::Cancel; }
  bool Running() const { return running_; }
  // This showing stored a new table and was cancelled in its resulting scan
  // (not stopped by an instrument gone).
  bool CancelledWithNewTable() const { return tableStored_ && !instrumentLost_ && ModalResult != TModalResult::OK; }
  // The input whose table this showing measured: the probe's (x10) or the
  // direct one's, whatever "Probe 10:1" shows by now.
  bool MeasuredProbe() const { return measuredProbe_; }
  bool Showing() const { return showing_; }

  const std::string Caption = kCalibrCaption;
  TPushButton OKBtn{39, 180, 75, 25, "OK"};
  TPushButton CancelBtn{127, 180, 75, 25, "Cancel"};
  TMemo CalMemo;
  // The procedure's progress: one unit per reading, ten per scan.
  static constexpr int kProgressMax = 90;
  int Progress = 0;
  TModalResult ModalResult = TModalResult::None;

  // The view's modal loop; it returns once ModalResult is set and the
  // procedure has ended. Tests run the dialog through it as well.
  std::function<void()> RunModal;
  // Runs after every change the procedure makes to the dialog's state.
  std::function<void()> OnChange;

 private:
  // The table measured by one run of the procedure's steps 7..9; false when
  // it stopped early (cancelled, instruments gone, no level range). A
  // frequency whose readings give no line keeps its previous entry.
  bool Measure(CalTable& table);
  bool Cancelled();
  // Waits ms; false when the procedure must end.
  bool Wait(int ms);
  bool WaitWhileRunning(int progressFrom);
  void Press(TSpeedButton& b, bool down);
  void SetLevel(int code);
  void Changed();

  TMainForm& f_;
  bool running_ = false;
  bool showing_ = false;
  bool basicOffAtShow_ = true;
  bool instrumentsAtStart_ = false;
  const IGeneratorPort* generator_ = nullptr;  // the claimed instruments at the start
  const IMeterPort* meter_ = nullptr;
  bool tableStored_ = false;
  bool measuredProbe_ = false;
  bool instrumentLost_ = false;
  // The main window as the user had it before the procedure changed it; put
  // back when the dialog closes.
  struct TUserSettings {
    bool autoSweep = false, singleSweep = false;
    double markerFreq[3] = {};
    int sweepTime = 0, outputLevel = 0;
    bool overlayOn = false, overlayEnabled = false;
    bool compOn = false, compEnabled = false;
    TChBuffer comp;  // a copy: a sweep may empty the engine's in place
    TChBuffer overlay;
    TTraceSpan overlaySpan;
    int32_t overlayOutput = 0;  // its TChannel::OutputLevel
    std::string overlayFile;
  };
  void SaveUserSettings();
  void RestoreUserSettings();
  // The live trace emptied at the user's range and sweep time, its tools off;
  // the user's frequency compensation back when it belongs to that sweep.
  void EmptyLiveTrace();
  TUserSettings user_;
  bool userSaved_ = false;
};

}  // namespace selvane
