// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration procedure: an initial scan shown as overlay, five output
// levels at each of the 14 calibration frequencies with a straight line fitted
// to each set of readings, and a resulting scan through the new table. It
// drives the main window only through its controls' handlers, and every wait
// keeps the window, the engine's posts and the Cancel button alive.
// Window thread.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/output_level.h"
#include "form/calibr_dialog.h"
#include "form/main_form.h"
#include "values/value_texts.h"
#include "window_ports/wait_ms.h"

namespace selvane {

namespace {

constexpr int kScanUnits = 10;
constexpr int kReadingsFrom = kScanUnits;
constexpr int kFinalScanFrom = kReadingsFrom + kCalPoints * kCalLevels;
static_assert(kFinalScanFrom + kScanUnits == TCalibrDialog::kProgressMax);

}  // namespace

void TCalibrDialog::Press(TSpeedButton& b, bool down) {
  // As a user's press would: the button's group follows, then its handler
  // runs, whether or not the button is enabled.
  b.Down = down;
  if (down && &b == &f_.SingleSweepBtn) f_.AutoSweepBtn.Down = false;
  if (&b == &f_.RunBtn) f_.RunBtnClick();
  else if (&b == &f_.SingleSweepBtn) f_.SweepBtnClick();
  else if (&b == &f_.OvrOnBtn) f_.OvrOnBtnClick();
  f_.Engine.PublishControls();
}

void TCalibrDialog::SaveUserSettings() {
  user_.autoSweep = f_.AutoSweepBtn.IsDown();
  user_.singleSweep = f_.SingleSweepBtn.IsDown();
  for (int i = 0; i < 3; ++i) user_.markerFreq[i] = f_.FRAScreen->Markers[i].Freq.load();
  user_.sweepTime = f_.SwGaugeBar.Position;
  user_.outputLevel = f_.SineGaugeBar.Position;
  user_.compOn = f_.CompOnBtn.IsDown();
  user_.compEnabled = f_.CompOnBtn.Enabled;
  user_.comp = f_.Engine.CompBuf ? f_.Engine.CompBuf->Copy() : nullptr;
  user_.overlayOn = f_.OvrOnBtn.IsDown();
  user_.overlayEnabled = f_.OvrOnBtn.Enabled;
  const TChannel& overlay = f_.FRAScreen->Channels[kOverlayChannel];
  user_.overlay = f_.Engine.OverlayBuf;
  user_.overlaySpan = SpanOf(overlay);
  user_.overlayOutput = overlay.OutputLevel;
  user_.overlayFile = f_.overlayFile_;
  userSaved_ = true;
}

void TCalibrDialog::RestoreUserSettings() {
  // Run is up by now: these change only the controls, the markers and the
  // overlay; the next Run starts from them.
  if (!userSaved_) return;
  userSaved_ = false;
  f_.AutoSweepBtn.Down = user_.autoSweep;
  f_.SingleSweepBtn.Down = user_.singleSweep;
  f_.SweepBtnClick();
  for (int i = 0; i < 3; ++i) f_.FRAScreen->SetMarkerFreq(i, user_.markerFreq[i]);
  f_.Engine.InvalidateTrace();
  f_.SwGaugeBar.SetPosition(user_.sweepTime);
  SetLevel(user_.outputLevel);
  // The initial scan or a measurement's readings were taken through the
  // basic conversion only, at forced levels: nothing to keep. The resulting
  // scan went through the table now in use and stays, at its own range,
  // until the next run, like any finished trace; but not over a frequency
  // compensation of the user's, which needs a trace of the user's sweep.
  if (!(tableStored_ && !instrumentLost_) || user_.compEnabled) EmptyLiveTrace();
  TChannel& overlay = f_.FRAScreen->Channels[kOverlayChannel];
  f_.Engine.OverlayBuf = user_.overlay;
  overlay.Data = user_.overlay;
  SetSpan(overlay, user_.overlaySpan, LengthOf(user_.overlay));
  overlay.OutputLevel = user_.overlayOutput;
  f_.overlayFile_ = user_.overlayFile;
  f_.OvrOnBtn.Enabled = user_.overlayEnabled;
  Press(f_.OvrOnBtn, user_.overlayOn);
  f_.UpdateTraceTools();
}

void TCalibrDialog::EmptyLiveTrace() {
  TEngine& e = f_.Engine;
  bool compBack = false;
  {
    TEngine::THold hold(e);
    if (LengthOf(e.TraceBuf) != static_cast<size_t>(e.TraceLength())) e.AllocTrace();
    e.TraceBuf->Fill(kEmptyPoint);
    SetSpan(f_.FRAScreen->Channels[kLiveChannel], e.MarkerSpan(), LengthOf(e.TraceBuf));
    // The range and sweep time are the user's again, so the compensation
    // measured for them fits; the empty trace is of that sweep, which lets
    // the next run keep both.
    compBack = user_.compEnabled && user_.comp && LengthOf(user_.comp) == LengthOf(e.TraceBuf);
    if (compBack) e.CompBuf = user_.comp;
  }
  f_.InvalidateTraceTools();
  if (compBack) {
    e.MarkTraceValid();
    f_.CompOnBtn.Enabled = true;
    f_.CompOnBtn.Down = user_.compOn;
    UpdateButtonColor(f_.CompOnBtn);
    e.PublishControls();
  }
}

void TCalibrDialog::SetLevel(int code) { f_.SineGaugeBar.SetPosition(code); }

bool TCalibrDialog::Cancelled() { return ModalResult == TModalResult::Cancel; }

bool TCalibrDialog::Wait(int ms) {
  WaitMs(ms);
  if (Cancelled()) return false;
  // Readings taken without the instruments would come from the simulated
  // signal and make a table that looks right and is not; one that was
  // unplugged and plugged in again (a new device object) has lost its
  // settings on the way.
  // Once the table is stored, an instrument gone only cuts the resulting scan
  // short; but a meter plugged in again has had its records read over the new
  // table, which a save would then report as done.
  const TEngine& e = f_.Engine;
  const bool same = e.Selgen.Present() && e.Selmet.Present() && e.Selgen.Device() == generator_ &&
                    e.Selmet.Device() == meter_;
  const bool meterReplaced = e.Selmet.Device() != nullptr && e.Selmet.Device() != meter_;
  if (instrumentsAtStart_ && (tableStored_ ? meterReplaced : !same)) {
    ShowError(f_.Dialogs(), kInstrumentLostText);
    ModalResult = TModalResult::Cancel;
    instrumentLost_ = true;
    return false;
  }
  return true;
}

bool TCalibrDialog::WaitWhileRunning(int progressFrom) {
  // The sequencer releases Run at the end of a single sweep.
  while (f_.RunBtn.IsDown()) {
    if (!Wait(100)) return false;
    const int n = std::max(f_.Engine.TraceLength(), 1);
    const int done = std::clamp(f_.Engine.PointIndex.load(), 0, n);
    Progress = progressFrom + kScanUnits * done / n;
    Changed();
  }
  return true;
}

void TCalibrDialog::OKBtnClick() {
  if (running_) return;
  running_ = true;
  tableStored_ = false;
  instrumentLost_ = false;
  instrumentsAtStart_ = f_.Engine.Selgen.Present() && f_.Engine.Selmet.Present();
  if (!instrumentsAtStart_) {
    // Gone while the dialog waited for OK: a table measured on the simulated
    // signal would look right and be wrong.
    ShowError(f_.Dialogs(), kInstrumentLostText);
    ModalResult = TModalResult::Cancel;
    running_ = false;
    return;
  }
  generator_ = f_.Engine.Selgen.Device();
  meter_ = f_.Engine.Selmet.Device();
  Progress = 0;
  const bool probe = f_.ProbeBtn.IsDown();
  const float intercept = f_.Engine.Intercept, maxSine = f_.Engine.MaxSine;

  OKBtn.Enabled = false;
  SaveUserSettings();
  Press(f_.RunBtn, false);
  Press(f_.SingleSweepBtn, true);
  f_.Compensationoff1.Checked = true;  // the initial scan uses the basic conversion only
  f_.Engine.PublishControls();
  SetLevel(LevelToCode(1.0, intercept, maxSine));
  f_.ZoomAllBtnClick();
  f_.Engine.SetFullRange();
  f_.SwGaugeBar.SetPosition(10);
  Press(f_.OvrOnBtn, false);
  Press(f_.RunBtn, true);
  CalMemo.Add(std::string(kCalibrStartText) + (probe ? "0" : "") + ".\r\n" + kInitialScanText);
  Changed();

  CalTable table{};
  if (WaitWhileRunning(0) && Wait(100)) {
    f_.TakeLiveAsOverlay();  // the initial scan, whatever overlay was there
    CalMemo.Add(kMeasuringText);
    Changed();
    Press(f_.SingleSweepBtn, false);
    Press(f_.RunBtn, true);
    if (Measure(table)) {
      f_.Engine.Cal.StoreCalTable(table, probe, kAllCalEntries);
      tableStored_ = true;
      measuredProbe_ = probe;
      f_.Compensationoff1.Checked = false;  // the resulting scan interpolates the new table
      f_.Engine.PublishControls();
      CalMemo.Add(kResultScanText);
      Progress = kFinalScanFrom;
      Changed();
      SetLevel(LevelToCode(1.0, intercept, maxSine));
      if (Wait(500)) {
        Press(f_.SingleSweepBtn, true);
        if (WaitWhileRunning(kFinalScanFrom) && Wait(100)) {
          Progress = kProgressMax;
          ModalResult = TModalResult::OK;
        }
      }
    }
  }
  running_ = false;
  Changed();
}

namespace {
// Each level settles for a second; at least half its 50 ms periods must bring
// a report, so the filter's 33-entry ring holds this level's samples.
constexpr int kLevelWaitMs = 1000;
constexpr uint32_t kFreshReportsNeeded = kLevelWaitMs / 50 / 2;
}  // namespace

bool TCalibrDialog::Measure(CalTable& table) {
  const float intercept = f_.Engine.Intercept, maxSine = f_.Engine.MaxSine;
  auto vrms = [&](int code) { return static_cast<double>(CodeToAmplitude(code, intercept, maxSine) / kSqrt2); };
  double maxLevel = static_cast<double>(maxSine / kSqrt2);
  if (!f_.ProbeBtn.IsDown()) maxLevel = std::min(maxLevel, 1.0);
  const double minLevel = vrms(1);
  if (!(maxLevel > minLevel)) {  // the dialog stays open until Cancel
    CalMemo.Add(kNoLevelRangeText);
    Changed();
    return false;
  }

  const bool probe = f_.ProbeBtn.IsDown();
  const CalTable previous = f_.Engine.Cal.Table(probe);
  const uint32_t known = f_.Engine.Cal.KnownEntries(probe);
  bool failed[kCalPoints] = {};
  f_.Engine.SetGenFreq(CalFreqs[0]);
  SetLevel(1);
  if (!Wait(500)) return false;
  for (int k = 0; k < kCalPoints; ++k) {
    f_.Engine.SetGenFreq(CalFreqs[k]);
    TAmpPointsArray pts;
    for (int i = 0; i < kCalLevels; ++i) {
      // Five levels equally spaced in dB from code 1 to the largest allowed.
      SetLevel(LevelToCode(minLevel * std::pow(maxLevel / minLevel, i / 4.0), intercept, maxSine));
      const uint32_t reportsBefore = f_.Engine.MeterReportsUsed.load();
      if (!Wait(kLevelWaitMs)) return false;
      // Counts read from reports that failed or came late would be another
      // level's, and a line fitted through them looks as good as any.
      if (f_.Engine.MeterReportsUsed.load() - reportsBefore < kFreshReportsNeeded) {
        CalMemo.Add(kMeterSilentText);
        Changed();
        return false;
      }
      pts[i] = {f_.Engine.MeterCounts.load(), 20 * std::log10(vrms(f_.SineGaugeBar.Position))};
      Progress = kReadingsFrom + k * kCalLevels + i + 1;
      Changed();
    }
    std::optional<TLineFit> line = LeastSquares(pts);
    // A line too steep for the table's single floats is as unusable as none.
    auto fits = [](double v) { return std::abs(v) <= std::numeric_limits<float>::max(); };
    if (line && !(fits(line->slope) && fits(line->intercept))) line.reset();
    if (line) {
      table[k] = {static_cast<float>(line->slope), static_cast<float>(line->intercept)};
    } else {
      failed[k] = true;
      const bool keep = (known >> k & 1) != 0;
      f_.Dialogs().Message(TMsgKind::Plain, std::string(kLeastSquaresErrorText) + "\r\n" +
                                                (keep ? kFitKeptText : kFitBasicText) + FreqToText(0, CalFreqs[k]));
    }
  }
  // A frequency without a line keeps what its meter had for it; without
  // that, the basic conversion (the new one where it was measured): a zero
  // entry would read every level near 0 dB and bend its neighbours.
  if (failed[kBasicEntry]) table[kBasicEntry] = previous[kBasicEntry];
  for (int k = 0; k < kCalPoints; ++k)
    if (failed[k] && k != kBasicEntry) table[k] = (known >> k & 1) ? previous[k] : table[kBasicEntry];
  return true;
}

}  // namespace selvane
