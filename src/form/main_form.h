// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's model: its controls, the graph, the engine and the
// handlers that the window's controls and the engine's end of sweep run.
// Window thread, except what the engine's timer thread reads (atomics).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "window_ports/dialogs.h"
#include "calibration/meter_calibration.h"
#include "controls/main_controls.h"
#include "controls/status_line.h"
#include "engine/engine.h"
#include "engine/periodic_timer.h"
#include "form/calibr_dialog.h"
#include "window_ports/window_post.h"
#include "graph/fra_screen.h"
#include "graph/trace_span.h"
#include "link/hid_controller.h"

namespace selvane {

struct TSession;

inline constexpr int kMainWidth = 800;
inline constexpr int kMainHeight = 540;
inline constexpr int kMinWidth = 640;
inline constexpr int kMinHeight = 440;  // the right-hand panel's last button (Fit curve) shows whole
inline constexpr const char* kInvalidFrequencyText = "Invalid frequency value";
// The second line of that message for a text that is no frequency of the band.
inline constexpr const char* kFrequencyRangeText =
    "Accepted: 10 Hz to 15 MHz, in Hz or with the prefix k or M (470, 5k, 2.2M, 1.5 MHz).";

// Pointer shapes over the graph, by the values of the standard cursors.
enum class TPointerShape { crDefault = 0, crSizeNS = -7, crSizeWE = -9, crHandPoint = -21 };

class TMainForm : public TMainControls, public IHidEvents {
 public:
  TMainForm(IDialogs& dialogs, IWindowPost& post, ITimer& timer);
  ~TMainForm();

  // Engine start: filter, graph, engine state, graph size, timer, first trace.
  void FormCreate(int imageWidth, int imageHeight);
  void InitEngine();
  // The refresh message: level readout every seventh call, then the redraw.
  void RefreshScreen();
  // Window closing: presence cleared, timer stopped, pending messages run
  // (`processPending`), closing sequence to the generator.
  void FormClose(const std::function<void()>& processPending);
  void FormDestroy();

  // Window resizing: the smallest size, and Exit, Run and the two sliders
  // laid out along the bottom panel for the new outer size (w, h).
  void FormCanResize(int& w, int& h);

  // A click on a speed button: its group changes its Down state as the
  // button's kind says, then the button's handler runs.
  void Click(TSpeedButton& b);

  // Handlers.
  void RunBtnClick();
  void SweepBtnClick();
  void FSetBtnClick(int tag);
  void RLockBtnClick();
  void SwGaugeBarChange();
  void SwGaugeBarMouseDown(bool leftButton);
  void SwGaugeBarMouseUp(bool leftButton);
  // Every change of the sweep time slider's position: the label, then, unless
  // a left-button press is under way (its release serves it), the hold,
  // reallocation and restart of a press and release.
  void SwGaugeBarMoved();
  void SwRstBtnClick();
  void PauseBtnClick();
  void SineGaugeBarChange();
  void CompSetBtnClick();
  void CompOnBtnClick();
  void OvrSetBtnClick();
  // The live trace becomes the overlay and is shown; no question asked.
  void TakeLiveAsOverlay();
  void OvrOnBtnClick();
  void InvalidateTraceTools();
  // The tools that need a complete trace off, the compensation left as it is.
  void WithdrawTraceTools();
  // The output level code and probe setting a trace is measured at.
  struct TMeasuringConditions {
    int levelCode = 0;
    bool probe = false;
    // The meter's conversion as CalibrationStateText says it for that probe;
    // empty: as it is now.
    std::string calibration;
  };
  // Those of the live trace: the controls' own unless they changed since
  // its sweep (then the ones it was measured at). For its export.
  TMeasuringConditions TraceConditions() const;
  // Cursors on the peak of the live trace and its -3 dB points, with the
  // centre frequency, bandwidth and Q in the readout row; pressed during
  // Auto, it stays down and follows each completed sweep.
  void PeakBtnClick();
  void FitCurveBtnClick();
  // Peak down, Run and Auto down, and its result still where it left it.
  bool PeakStands() const;
  // "E&xport trace..." and "&Load overlay...": trace tables in CSV files.
  void Exporttrace1Click();
  void Loadoverlay1Click();
  // "Sa&ve session..." and "&Open session...": every setting and trace in
  // one file (session_files.cpp). An open reads and checks the whole file
  // before it changes anything, so a refused file leaves all as it was; a
  // run on is stopped, as Run would stop it, before the session applies.
  void Savesession1Click();
  void Opensession1Click();
  // The form's state as a session; a session applied through the controls'
  // own handlers, with Run up.
  TSession CurrentSession() const;
  void ApplySession(const TSession& s);
  // The tools that need a complete live trace ("Set" of both tools, "Zoom
  // fit", "Peak") follow it: enabled while there is one that stays (Run up,
  // or the sweep that keeps it), "Set" of the compensation only for the
  // sweep that comes next; "E&xport trace..." while Run is up and a complete
  // trace or an overlay exists. Run at every refresh and before each tool.
  void UpdateTraceTools();
  // Reference traces (reference_handlers.cpp): Overlay "Set" and "&Load
  // overlay..." each add one, named `name` (its index is returned); the
  // "&References" menu shows, hides and removes them and picks the
  // difference view's reference (the one picked again, or none, ends it).
  // `outputLevel` as TChannel::OutputLevel: the level it was measured at.
  size_t AddReference(std::string name, const TChBuffer& data, const TTraceSpan& span,
                      int32_t outputLevel = kEmptyPoint);
  void ReferenceShownClick(size_t i);
  void ReferenceRemoveClick(size_t i);
  void RemoveAllReferencesClick();
  void ReferenceDifferenceClick(std::optional<size_t> i);
  void InBtnClick(int tag);
  void ProbeBtnClick();
  // The graph under the pointer: picture pixels, left button only for presses.
  void GraphMouseDown(bool leftButton, int x, int y);
  void GraphMouseMove(int x, int y);
  void GraphMouseUp();
  // A modal box opened in the middle of a drag on the graph or the sweep-time
  // slider: its release never comes, so the drag ends here (and its hold).
  void EndInterruptedDrags();
  void CurBtnClick(TSpeedButton& sender);
  void ZoomAreaBtnClick();
  void ZoomAllBtnClick();
  void ZoomFitBtnClick();
  // The engine's end of a sweep, on the window thread.
  void SweepComplete(bool single);

  // The level reference (level_reference_menu.cpp): the graph, readouts,
  // Peak, masks and export in dB re 1 V or re the generator's output, the
  // choice written to `SettingsPath` (none when empty) so the next start
  // takes it. ShowLevelReference changes the view alone.
  void LevelReference1Click(TLevelReference ref);
  void ShowLevelReference(TLevelReference ref);
  std::string SettingsPath;
  // The live channel's output level: the level its trace was measured at.
  void SyncLiveOutputLevel();
  // Limit masks (limit_mask_handlers.cpp): "Load limit &mask..." reads one
  // (a bad file leaves the mask as it was), "Clea&r limit mask" drops it;
  // CheckMask gives a complete live trace its verdict; while a sweep runs,
  // only at its end (`sweepEnd`), since its buffer mixes two sweeps before.
  void Loadlimitmask1Click();
  void Clearlimitmask1Click();
  // Takes `path`'s mask; the error's text when it cannot, the mask kept.
  std::string LoadLimitMask(const std::string& path);
  void CheckMask(bool sweepEnd = false);
  void ClearMaskVerdict();

  // Reads the meter's calibration records into the tables; run at the
  // meter's claim. Window thread; may show message boxes.
  void LoadCalibration();

  // Instrument discovery (instrument_handlers.cpp), the events of the HID
  // controller `SelvaneCtl`. Window thread.
  void SelvaneCtlArrival(IHidDevice& hidDev);
  bool SelvaneCtlEnumerate(IHidDevice& hidDev, int idx);
  void SelvaneCtlRemoval(IHidDevice& hidDev);
  void OnArrival(IHidDevice& dev) override { SelvaneCtlArrival(dev); }
  bool OnEnumerate(IHidDevice& dev, int idx) override { return SelvaneCtlEnumerate(dev, idx); }
  void OnRemoval(IHidDevice& dev) override { SelvaneCtlRemoval(dev); }
  // Makes `ctl` the controller whose events these handlers are; null detaches.
  void AttachSelvaneCtl(THidController* ctl);
  THidController* SelvaneCtl = nullptr;
  // Writes the pending tables into the meter after asking, and verifies.
  void SaveCalibration();
  // "&Calibration": the calibration dialog, then the save of its table.
  void Calibration1Click();
  void Savecalibrationdata1Click();
  void Compensationoff1Click();
  // After a calibration dialog closed by Cancel: a table already measured
  // stays pending and saveable, and a box says so.
  void KeepCancelledCalibration();
  // Closing the window: false when the user chose to stay because the meter
  // may hold a partly written table, and while a calibration save is under
  // way, whose end then runs OnCloseAgain (posted). A load under way does
  // not keep the window: FormClose abandons it.
  bool CanClose();
  // Set by the window: closes it as the user's close would.
  std::function<void()> OnCloseAgain;
  // The records in the meter and the pending flags.
  TMeterCalibration& MeterCal() { return meterCal_; }
  // Where the records move from now on (tests: on the window thread, in
  // virtual time); only while none move.
  void UseRecordTransfers(IRecordTransfers& t) { meterCal_.UseTransfers(t); }
  IDialogs& Dialogs() { return dialogs_; }

  // The About box's hidden credit.
  static std::string HiddenCredit();

  std::unique_ptr<TFRAScreen> FRAScreen;
  TEngine Engine;
  // The line under the bottom panel, bound to its label by the window.
  TStatusLine StatusLine;
  // The status line takes the instruments, calibration and probe as they
  // are now; the window runs it before it shows the line.
  void UpdateStatusLine();
  int ReadoutDivider = 0;
  bool OriginClicked = false;  // the last left press on the graph was at (0, 0)
  int DragMarker = -1;
  TCursorHit DragCursor;
  TPointerShape PointerShape = TPointerShape::crDefault;
  // Redraws the graph and shows it; set by the window.
  std::function<void()> OnRender;
  // The size the window was given at creation.
  int Width = 0, Height = 0;

 private:
  IDialogs& dialogs_;
  IWindowPost& post_;
  ITimer& timer_;
  bool timerRunning_ = false;
  // The left button is down on the sweep time slider; the hold it raised.
  bool swGaugeBarPressed_ = false;
  std::optional<TEngine::THold> swGaugeBarHold_;
  // A start or stop marker is being dragged during a run, under a hold.
  std::optional<TEngine::THold> markerHold_;
  // The file the overlay was loaded from; empty when it is not from a file.
  // The calibration puts it back with the overlay its initial scan replaced.
  std::string overlayFile_;
  friend class TCalibrDialog;
  // Recognised instruments that could not be opened and were reported once.
  std::vector<const IHidDevice*> unopenable_;
  // Run released because an instrument came or went (`why`, for the status
  // line when a run was on): the controls of a stopped run; the engine's
  // requests are left to the caller.
  void ReleaseRunForInstruments(const char* why);
  // The sweep range changed from a zoom: the trace no longer fits, and a
  // sweep under way starts again on an emptied one.
  void RangeChanged();
  // The output level, the probe or the meter's conversion changed: the trace
  // is of other conditions now (see TEngine::TraceStale).
  void MeasuringConditionsChanged();
  // The trace's conditions kept as they stand, once, when it becomes stale.
  void KeepTraceConditions();
  TMeasuringConditions shownConditions_;  // the controls' conditions, as last changed
  TMeasuringConditions traceConditions_;  // the stale trace's, kept when it became stale
  // Peak on the live trace: level range and view widened to its cursors,
  // cursors placed, the mark set; false without a complete trace.
  bool ApplyPeak(bool follow);
  // At the end of a sweep: Peak again while it follows.
  void FollowPeak();
  // Peak up and its result no longer following the sweeps.
  void EndPeakFollow();
  // The sweep controls for the run state and sweep mode as they are now.
  void FollowRunState();
  // Run up: saving back, pause let go, no current point, sweep controls off.
  void ShowRunStopped();
  // The records move on a thread of their own; tests move them on theirs.
  TThreadTransfers transfers_{post_};
  TMeterCalibration meterCal_{Engine, *this, dialogs_, transfers_};
  // A close came during a calibration save.
  bool closeDeferred_ = false;
  void CloseIfDeferred();

 public:
  // The calibration dialog's model, bound to its view by the window.
  TCalibrDialog CalibrDialog{*this};
};

}  // namespace selvane
