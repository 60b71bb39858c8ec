// SPDX-License-Identifier: GPL-3.0-or-later
#include "sweep_cmd/sweep_run.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "config/config_file.h"
#include "engine/baseline.h"
#include "engine/output_level.h"
#include "entry/instance_guard.h"
#include "form/main_form.h"
#include "form/trace_export.h"
#include "graph/limit_mask.h"
#include "graph/picture_files.h"
#include "graph/trace_csv.h"
#include "graph/trace_table.h"
#include "link/hid_controller.h"
#include "link/udev_monitor.h"
#include "sweep_cmd/command_dialogs.h"
#include "sweep_cmd/sweep_report.h"
#include "values/scales.h"
#include "values/value_texts.h"

namespace selvane {

namespace {

// The window's image size at its default window size; the graph's size
// changes nothing in the sweep.
constexpr int kImageWidth = kGraphWidth, kImageHeight = kGraphHeight;

class TCommandError {
 public:
  explicit TCommandError(std::ostream& err) : err_(err) {}
  int operator()(const std::string& line, int status = kSweepCouldNotMeasure) {
    err_ << kSweepCommand << ": " << line << '\n';
    err_.flush();
    return status;
  }

 private:
  std::ostream& err_;
};

// The single-instance guards of the window: a window or another command
// holding the instruments refuses this run.
struct TGuards {
  std::unique_ptr<TNamedGuard> held[3];
  // Empty when all three were taken, else why not.
  std::string Take(const std::string& ns) {
    struct Row {
      const char* name;
      const char* holder;
    };
    static constexpr Row kRows[] = {
        {"Selvane", "Selvane (the window or another selvane-sweep) is running and holds the instruments"},
        {"Selmet", "the meter's own control program, Selmet, is running"},
        {"Selgen", "the generator's own control program, Selgen, is running"},
    };
    for (int i = 0; i < 3; ++i) {
      TGuardResult result;
      std::string error;
      held[i] = TNamedGuard::Create(kRows[i].name, result, error, ns);
      if (result == TGuardResult::AlreadyExists) return std::string("cannot measure: ") + kRows[i].holder;
      if (result != TGuardResult::Created)
        return std::string("cannot measure: the guard \"") + kRows[i].name + "\" could not be taken (" + error + ")";
    }
    return "";
  }
};

// Tells the controller to read the bus again when it may have changed: on
// the bench's notice (posted to the main loop), on udev's monitor, or by
// reading it at intervals where no monitor can be had.
class TBusWatch {
 public:
  TBusWatch(THidController& ctl, ICommandLoop& loop, ISweepBench* bench, int rescanMs)
      : ctl_(ctl), bench_(bench), rescanMs_(rescanMs), queued_(std::make_shared<std::atomic<bool>>(false)) {
    if (bench_) {
      bench_->SetChangeCallback([&loop, &ctl, queued = queued_] {
        if (queued->exchange(true)) return;
        loop.PostCall([&ctl, queued] {
          queued->store(false);
          ctl.Rescan();
        });
      });
    } else {
      monitor_ = std::make_unique<TUdevMonitor>();
      last_ = std::chrono::steady_clock::now();
    }
  }
  ~TBusWatch() {
    if (bench_) bench_->SetChangeCallback({});
  }
  void Poll() {
    if (bench_) return;
    if (monitor_->Fd() >= 0) {
      pollfd p{monitor_->Fd(), POLLIN, 0};
      if (::poll(&p, 1, 0) > 0 && monitor_->Drain()) ctl_.Rescan();
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ >= std::chrono::milliseconds(rescanMs_)) {
      last_ = now;
      ctl_.Rescan();
    }
  }

 private:
  THidController& ctl_;
  ISweepBench* bench_;
  int rescanMs_;
  std::shared_ptr<std::atomic<bool>> queued_;
  std::unique_ptr<TUdevMonitor> monitor_;
  std::chrono::steady_clock::time_point last_;
};

// "\rselvane-sweep: 45 %, 5.5 s left" while it changes; cleared at the end.
class TProgress {
 public:
  TProgress(std::ostream& err, bool on) : err_(err), on_(on) {}
  void Show(double done, double secondsLeft) {
    if (!on_) return;
    const int percent = static_cast<int>(std::clamp(done, 0.0, 1.0) * 100);
    const int tenths = static_cast<int>(std::ceil(std::max(secondsLeft, 0.0) * 10));
    if (percent == percent_ && tenths == tenths_) return;
    percent_ = percent;
    tenths_ = tenths;
    char buf[96];
    std::snprintf(buf, sizeof buf, "\r%s: %3d %%, %d.%d s left ", kSweepCommand, percent, tenths / 10, tenths % 10);
    err_ << buf;
    err_.flush();
    shown_ = true;
  }
  void Clear() {
    if (!shown_) return;
    err_ << "\r" << std::string(48, ' ') << "\r";
    err_.flush();
    shown_ = false;
  }

 private:
  std::ostream& err_;
  bool on_;
  bool shown_ = false;
  int percent_ = -1, tenths_ = -1;
};

std::string MaskMissesText(const std::string& path, double startHz, double stopHz) {
  return "the limits in " + path + " cover none of the sweep's frequencies, " + FreqToText(1, startHz) + " to " +
         FreqToText(1, stopHz);
}

std::string LowerFirst(std::string s) {
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

// The reference trace of --comp on the sweep's points, as the compensation's
// "Set" would have left it: offsets from the trace's own baseline.
std::string LoadCompensation(TMainForm& form, const std::string& path) {
  const TTraceCsvRead table = ReadTraceCsvFile(path);
  if (!table.error.empty()) return table.error;
  const size_t n = static_cast<size_t>(form.Engine.TraceLength());
  const TOverlayFit fit = FitOntoSweep(table.points, {form.FRAScreen->Markers[kStartMarker].Pos,
                                                      form.FRAScreen->Markers[kStopMarker].Pos, n, 0});
  if (!fit.error.empty()) return fit.error;
  if (fit.span.firstPoint != 0 || LengthOf(fit.data) != n)
    return "the table does not cover the whole sweep, " + FreqToText(1, form.FRAScreen->Markers[kStartMarker].Freq) +
           " to " + FreqToText(1, form.FRAScreen->Markers[kStopMarker].Freq) + ".";
  TEngine& e = form.Engine;
  TEngine::THold hold(e);
  e.AllocTrace();
  e.ResetSweep();  // the trace's span is the markers' now, so the run keeps it
  const int32_t b = BaselineOf(*fit.data);
  for (size_t i = 0; i < n; ++i)
    e.CompBuf->Set(i, static_cast<int32_t>(static_cast<uint32_t>(fit.data->Get(i)) - static_cast<uint32_t>(b)));
  e.MarkTraceValid();
  form.CompOnBtn.Enabled = true;
  form.CompOnBtn.Down = true;
  UpdateButtonColor(form.CompOnBtn);
  e.PublishControls();
  return "";
}

// Why the table could not be written at `path`, or empty: its folder exists
// and takes a new file, and the name is no folder or other special file. The
// atomic replace still decides at the end; this spares a long run that could
// never be written.
std::string OutputPathError(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
  return "";
}

}  // namespace

int RunSweepCommand(const TSweepOptions& o, TSweepHost& host) {
  TCommandError fail(host.err);
  TGuards guards;
  if (!host.bench) {
    const std::string why = guards.Take(host.guardNamespace.empty() ? kGuardNamespace : host.guardNamespace);
    if (!why.empty()) return fail(why);
  }
  TLimitMask mask;
  if (!o.limitsPath.empty()) {
    mask = ReadLimitMaskFile(o.limitsPath);
    if (!mask.error.empty()) return fail("cannot read the limits from " + o.limitsPath + ": " + OneLine(mask.error));
  }
  if (const std::string why = OutputPathError(o.outPath); !why.empty())
    return fail("cannot write " + o.outPath + ": " + why);
  const TConfigRecord cfg = GetConfig();
  const int code = LevelToCode(o.levelVrms, cfg.Intercept, cfg.MaxSine);
  const double highest = CodeToVrms(255, cfg.Intercept, cfg.MaxSine);
  const double lowest = CodeToVrms(0, cfg.Intercept, cfg.MaxSine);
  const double halfCode = (highest - lowest) / 510;
  if (o.levelVrms > highest + halfCode || o.levelVrms < lowest - halfCode)
    return fail("--level: the generator's output runs from " + Fixed(lowest, 5, 3) + " to " + Fixed(highest, 5, 3) +
                " Vrms");

  TCommandDialogs dialogs(host.err);
  // The meter's records are read at its claim, before the sweep begins.
  TCallerThreadTransfers transfers;
  TMainForm form(dialogs, host.loop, host.timer);
  form.UseRecordTransfers(transfers);
  int completed = 0;
  const auto sweepComplete = form.Engine.OnSweepComplete;
  // Set before the timer starts, so no tick reads it meanwhile.
  // Whole ticks (TicksRun): TicksEnded counts the tick's two sections.
  int firstSweepTicks = 0;
  uint32_t runTicks0 = 0;
  form.Engine.OnSweepComplete = [&](bool single) {
    sweepComplete(single);
    if (++completed == 1) firstSweepTicks = static_cast<int>(form.Engine.TicksRun - runTicks0);
  };
  host.loop.onRefresh = [&form] { form.RefreshScreen(); };
  form.FormCreate(kImageWidth, kImageHeight);
  THidController ctl(host.bus);
  form.AttachSelvaneCtl(&ctl);
  TBusWatch watch(ctl, host.loop, host.bench, host.rescanMs);
  TProgress progress(host.err, host.progress);
  // Window closing, as the window's close does: no device handled from now
  // on, the timer stopped, what was posted run, the closing words sent.
  bool closed = false;
  auto close = [&] {
    if (closed) return;
    closed = true;
    form.FormClose([&] { host.loop.RunPending(); });
  };
  struct TOnExit {
    std::function<void()> fn;
    ~TOnExit() { fn(); }
  } onExit{[&] {
    close();
    host.loop.onRefresh = nullptr;
    form.FormDestroy();
  }};

  ctl.Rescan();  // the devices present now arrive; the meter's records are read at its claim
  host.loop.RunPending();
  if (!(form.Engine.Selgen.Present() && form.Engine.Selmet.Present())) {
    const bool gen = form.Engine.Selgen.Present(), met = form.Engine.Selmet.Present();
    return fail(std::string("no instruments: ") +
                (!gen && !met ? "neither the generator (Selgen) nor the meter (Selmet) is"
                 : !gen       ? "the generator (Selgen) is not"
                              : "the meter (Selmet) is not") +
                " connected");
  }

  // The range through the window's own entry, so it is refused as there.
  for (int tag : {1, 2}) {
    dialogs.hold = true;
    dialogs.held.clear();
    char hz[64];
    std::snprintf(hz, sizeof hz, "%.17g", tag == 1 ? o.startHz : o.stopHz);
    dialogs.AnswerNextInput(hz);
    form.FSetBtnClick(tag);
    dialogs.hold = false;
    if (!dialogs.held.empty()) return fail((tag == 1 ? "--start: " : "--stop: ") + dialogs.held.front());
  }
  form.SwGaugeBar.SetPosition(o.seconds);
  form.SineGaugeBar.SetPosition(code);
  if (o.probe) {
    form.Click(form.ProbeBtn);
    if (host.bench) host.bench->SetProbe(true);
  }
  if (!o.compPath.empty()) {
    const std::string why = LoadCompensation(form, o.compPath);
    if (!why.empty()) return fail("cannot use the reference " + o.compPath + ": " + OneLine(why));
  }
  const int points = form.Engine.TraceLength();
  // The generator's tuning step: the sweep's ends lie within it of the
  // nominal --start and --stop, so a mask's end row reaches that far.
  const double stepHz = TuningWordFreq(1);
  if (!o.limitsPath.empty() && !MaskReaches(mask, o.startHz, o.stopHz, stepHz))
    return fail(MaskMissesText(o.limitsPath, o.startHz, o.stopHz));
  if (host.bench && !o.benchOptions.unplug.empty() && o.benchOptions.unplugAtPoint >= points)
    return fail("--unplug: point " + std::to_string(o.benchOptions.unplugAtPoint) + " lies beyond the sweep's " +
                std::to_string(points) + " points (0 to " + std::to_string(points - 1) + ")");
  if (o.repeat == 1) form.Click(form.SingleSweepBtn);
  // About one sweep: its points, the settle after the rewind and the hold at
  // its end; the first sweep's own length replaces it for the progress.
  double cycleTicks = points + 12;
  // Bounded whatever happens to the ticks: twice the sweeps' length and more.
  const int stallTicks = o.repeat * 2 * (points + 12) + 200;
  const uint32_t startTicks = form.Engine.TicksRun;
  runTicks0 = startTicks;
  form.Click(form.RunBtn);

  enum { Running, Done, Stopped, Interrupted, Stalled } state = Running;
  bool unplugged = false;
  int signal = 0;
  while (state == Running) {
    host.loop.Step();
    watch.Poll();
    const int ticks = static_cast<int>(form.Engine.TicksRun - startTicks);
    if (host.interrupted && (signal = host.interrupted()) != 0) {
      state = Interrupted;
    } else if (!form.RunBtn.IsDown()) {
      state = completed >= o.repeat ? Done : Stopped;
    } else if (ticks > stallTicks) {
      state = Stalled;
    } else {
      if (completed > 0) cycleTicks = static_cast<double>(firstSweepTicks);
      // The last sweep ends the run, as Single ends it in the window.
      if (completed == o.repeat - 1 && form.AutoSweepBtn.IsDown()) form.Click(form.SingleSweepBtn);
      if (host.bench && !o.benchOptions.unplug.empty() && !unplugged && completed == o.repeat - 1 &&
          form.Engine.PointIndex >= o.benchOptions.unplugAtPoint) {
        unplugged = true;
        host.bench->Unplug(o.benchOptions.unplug);
      }
      const double total = o.repeat * cycleTicks + 1;
      progress.Show(ticks / total, (total - ticks) * 0.05);
    }
  }
  progress.Clear();
  if (form.RunBtn.IsDown()) {
    form.RunBtn.Down = false;
    form.RunBtnClick();
  }
  // The table while the instruments are still claimed (its calibration line
  // says so); Run is up, so no tick stores a point meanwhile.
  const TLevelReference ref = o.reOutput ? TLevelReference::ReOutput : TLevelReference::ReOneVolt;
  const std::string text = state != Done
                               ? std::string()
                               : TraceExportText(form, host.date ? host.date() : UtcDateText(std::time(nullptr)), ref,
                                                 o.compPath);
  // As the window closing at once: the timer stopped, then the closing
  // sequence, whose stop words and level 0 stop the generator without
  // waiting a tick for the run's own stop words.
  close();
  if (state == Interrupted) return fail("interrupted; no file written", kSweepSignalled + signal);
  if (state == Stalled) return fail("the sweep did not complete; no file written");
  if (state == Stopped) {
    const std::string why = form.StatusLine.Stopped();
    return fail((why.empty() ? std::string("the run stopped") : LowerFirst(why)) + "; no file written");
  }

  // The figures, from the trace as written.
  TSweepReport r;
  r.options = o;
  r.levelReference = LevelReferenceText(ref);
  const double shift = o.reOutput ? CodeToDbv(code, form.Engine.Intercept, form.Engine.MaxSine) : 0.0;
  std::vector<TTraceRow> rows = TraceRows(*form.FRAScreen);
  ApplyLevelReference(rows, ref, shift);
  if (!rows.empty()) {
    r.startHz = rows.front().freq;
    r.stopHz = rows.back().freq;
  }
  r.points = rows.size();
  r.outputVrms = CodeToVrms(code, form.Engine.Intercept, form.Engine.MaxSine);
  const TChannel& live = form.FRAScreen->Channels[kLiveChannel];
  r.peak = FindPeak(*live.Data, SpanOf(live));
  r.peakDb = r.peak.maxLevel / 100000.0 - shift;
  r.fit = FitResonance(*live.Data, SpanOf(live), MeterSeenOf(live));
  r.fit.topDb -= shift;
  for (double f : o.atHz) {
    const std::optional<double> level = LevelAt(*live.Data, SpanOf(live), f);
    r.at.push_back({f, level ? std::optional<double>(*level / 100000.0 - shift) : std::nullopt});
  }
  int status = kSweepDone;
  if (!o.limitsPath.empty()) {
    // Compared in the mask's own reference where its header names one.
    const double outDbv = CodeToDbv(code, form.Engine.Intercept, form.Engine.MaxSine);
    auto offset = [&](TLevelReference x) { return x == TLevelReference::ReOutput ? outDbv : 0.0; };
    const double toMask = offset(ref) - offset(mask.reference.value_or(ref));
    std::vector<TMaskPoint> pts;
    pts.reserve(rows.size());
    for (const TTraceRow& row : rows)
      if (row.live) pts.push_back({row.freq, *row.live + toMask});
    r.mask = EvaluateMask(mask, pts, stepHz);
    if (r.mask->checked == 0) return fail(MaskMissesText(o.limitsPath, r.startHz, r.stopHz));
    if (!r.mask->Pass()) status = kSweepFail;
  }
  // Only a measurement that counts replaces the table.
  std::string why;
  if (!WriteFileAtomically(o.outPath, text, why)) return fail("cannot write " + o.outPath + ": " + why);
  host.out << (o.json ? SweepReportJson(r) : SweepReportText(r));
  host.out.flush();
  return status;
}

}  // namespace selvane
