// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include "engine/output_level.h"
#include "values/scales.h"

#include "link/generator_words.h"

namespace selvane {

TEngine::TEngine(TMainControls& controls, TFRAScreen& screen, IWindowPost& post)
    : c_(controls), screen_(screen), post_(post) {
  PublishControls();
}

void TEngine::ClearEngineFlags() {
  RunStateChanged = false;
  OutLevelChanged = false;
  SweepRestart = false;
  FreqResync = false;
  // EngineHold belongs to its holders, who lower it themselves; clearing it
  // here would end a hold that a handler still relies on.
}

void TEngine::PublishControls() {
  const TEngineSettings s{c_.RunBtn.IsDown(),         c_.PauseBtn.IsDown(),       c_.ProbeBtn.IsDown(),
                          c_.SineGaugeBar.Position,   c_.SwGaugeBar.Position,     c_.CompOnBtn.IsDown(),
                          c_.SingleSweepBtn.IsDown(), c_.Compensationoff1.Checked};
  std::lock_guard lock(settingsMutex_);
  settings_ = s;
}

TEngineSettings TEngine::Settings() const {
  std::lock_guard lock(settingsMutex_);
  return settings_;
}

void TEngine::RequestRunChange() {
  PublishControls();
  RunStateChanged = true;
}

void TEngine::RequestLevel() {
  PublishControls();
  OutLevelChanged = true;
}

void TEngine::ResyncFreq() { FreqResync = true; }

void TEngine::RestartSweep(TTraceFate fate) {
  PublishControls();
  if (fate == TTraceFate::Invalid) TraceInvalid = true;
  SweepRestart = true;
}

void TEngine::CancelRestart() { SweepRestart = false; }

void TEngine::InvalidateTrace() { TraceInvalid = true; }

void TEngine::MarkTraceValid() { TraceInvalid = false; }

bool TEngine::MarkTraceStale() { return !TraceStale.exchange(true); }

void TEngine::ClaimGenerator(IGeneratorPort* g) {
  WaitForTickToEnd();
  Selgen.Claim(g);
  SelgenInitPending = true;
  // A generator just plugged in holds no frequency we know of, so its first
  // frequency is sent in full rather than as a step from the last.
  FreqResync = true;
  RequestRunChange();
}

void TEngine::DropRequests() {
  WaitForTickToEnd();
  ClearEngineFlags();
}

// One of the tick's two sections: the only places where it reads the
// settings and the handlers' requests and touches the trace. Marked busy
// before anything is read, so a holder that raised its hold and then finds no
// section busy knows that the next section sees the hold; the settings are
// taken after that, so a request made before sees the controls it was made
// with.
class TEngine::TTickSection {
 public:
  explicit TTickSection(TEngine& e) : e_(e) {
    e_.TickBusy.store(true);
    e_.inSection_ = true;
    e_.tick_ = e_.Settings();
  }
  ~TTickSection() {
    e_.inSection_ = false;
    e_.TicksEnded.fetch_add(1);
    e_.TickBusy.store(false);
  }
  TTickSection(const TTickSection&) = delete;
  TTickSection& operator=(const TTickSection&) = delete;

 private:
  TEngine& e_;
};

void TEngine::TimerProc() {
  // Running before the hold is looked at: a tick holder that raised its hold
  // and then finds no tick running knows that none can start until it lets go.
  TickRunning.store(true);
  if (!EngineHold.TickHeld()) {
    EngineTick();
  } else {
    post_.PostRefresh();  // the window goes on while the records move
  }
  TicksRun.fetch_add(1);
  TickRunning.store(false);
}

void TEngine::TimerOverrun() {
  Overruns.fetch_add(1);
  if (meterReading_.load()) CountMeterMiss();
  post_.PostRefresh();
}

void TEngine::EngineTick() {
  post_.PostRefresh();

  // The words are decided inside the sections and sent outside them, to the
  // generator this tick began with: one claimed or removed meanwhile gets
  // nothing from it (its handler sets what the next tick serves).
  IGeneratorPort* gen = nullptr;
  bool runChange = false;
  {
    TTickSection section(*this);
    gen = Selgen.Device();
    // Words lost on another generator are no business of this one: its
    // claim asked for all of them already.
    if (lostOn_ != gen) runLost_ = levelLost_ = setupLost_ = false;
    if (RunStateChanged.exchange(false) || std::exchange(runLost_, false)) {
      runChange = true;
      runServed_ = tick_.run;
      if (runServed_) {
        OutLevelChanged = true;
        if (SweepActive) {
          SweepRestart = true;
        } else {
          FreqResync = true;
        }
      }
    } else if (!tick_.run) {
      runServed_ = false;
    }
  }
  if (runChange) {
    bool sent = runServed_ || StopSequenceTo(gen);
    sent = SendWordTo(gen, CmdRun(runServed_)) && sent;
    // A lost run change is served again by the next tick; until its CmdRun 1
    // arrives no word of the run goes out.
    if (!sent && gen) {
      runServed_ = false;
      MarkLost(gen, runLost_);
    }
  }

  const bool fresh = ReadMeterReport();

  bool level = false, setup = false;
  int levelCode = 0;
  freqDue_ = false;
  {
    TTickSection section(*this);
    // A report that failed or came too late feeds nothing into the level and
    // steps no sweep: the sweep waits for the meter.
    const bool usable = fresh || !MeterPathTaken();
    if (usable) ProcessReport(tick_.probe);
    // Run pressed but its change not yet served: its words wait for CmdRun 1.
    if (!runServed_ || !tick_.run || RunStateChanged || Selgen.Device() != gen) return;
    level = OutLevelChanged.exchange(false) || std::exchange(levelLost_, false);
    levelCode = tick_.levelCode;
    setup = SelgenInitPending.exchange(false) || std::exchange(setupLost_, false);
    if (SweepActive) {
      if (usable && !EngineHold && (!tick_.pause || SweepRestart)) {
        AdvanceSweep();
      } else {
        sweepFrozen_ = true;  // the meter path settles on one frequency meanwhile, or was fed nothing
      }
    } else if (FreqResync) {
      freqDue_ = true;
    }
  }
  // A lost level or setup word is asked for again at the next tick, after
  // the run word if that is lost too.
  if (level && !SendWordTo(gen, CmdLevel(levelCode & 0xFF))) MarkLost(gen, levelLost_);
  if (setup && !SendWordTo(gen, kCmdSetup)) MarkLost(gen, setupLost_);
  if (freqDue_) SendFreqTo(gen);
}

void TEngine::MarkLost(IGeneratorPort* g, bool& word) {
  if (!g) return;  // no generator, nothing lost
  if (lostOn_ != g) runLost_ = levelLost_ = setupLost_ = false;
  lostOn_ = g;
  word = true;
}

bool TEngine::ReadMeterReport() {
  IMeterPort* m = Selmet.Device();
  if (!m) {
    MeterMisses = 0;  // a meter claimed later starts with a clean count
    return false;
  }
  MeterReport[0] = 0;
  const uint32_t overruns = Overruns.load();
  meterReading_ = true;
  // The declared length, but never past the buffer: a meter that declares
  // a longer report still fills only MeterReport. A short answer counts as
  // failed: the fresh samples sit at the report's end, so the bytes missing
  // are the ones that matter and the previous report's would stand in.
  const size_t n = m->ReadInputReport(MeterReport, std::min(m->InputReportLength(), kMeterReportSize));
  const bool ok = n >= kMeterReportSize;
  meterReading_ = false;
  reportLag_ = m->ReportLag();
  // A period passed while it ran: its samples belong to no point of the sweep.
  const bool inTime = ok && Overruns.load() == overruns;
  if (inTime) {
    MeterMisses = 0;
  } else {
    CountMeterMiss();
  }
  return inTime;
}

void TEngine::CountMeterMiss() {
  // Counted no further than needed, so a meter silent for years wraps nothing.
  if (MeterMisses.load() < kSilentMeterMisses) MeterMisses.fetch_add(1);
}

bool TEngine::MeterPathTaken() const { return Selmet.Present() && (Selgen.Present() || !tick_.run); }

void TEngine::ProcessReport(bool probe) {
  if (!inSection_) tick_ = Settings();
  if (EngineHold) return;
  if (tick_.pause && !SweepRestart) return;
  if (MeterPathTaken()) {
    MeterPath(probe);
  } else {
    DemoPath(probe);
  }
}

namespace {

double ClampCounts(double counts) {
  if (counts > 4095) return 4095;
  if (!(counts >= 0)) return 0;
  return counts;
}

}  // namespace

void TEngine::NoteReportTiming(int firstSlot) {
  // As UnpackReport takes them: two samples a group from the first slot on.
  const int fresh = std::max(0, (kMeterSlots - firstSlot) / 2) * 2;
  const int32_t seen = fresh > 0 ? fresh : kFreshVaried;  // a report with none fits no model
  if (sweepFresh_ == kFreshNotSeen) {
    sweepFresh_ = seen;
  } else if (sweepFresh_ != seen) {
    sweepFresh_ = kFreshVaried;
  }
  const double lag = reportLag_.value_or(-1);
  if (!sweepLagSeen_) {
    sweepLag_ = lag;
    sweepLagSeen_ = true;
  } else if (sweepLag_ != lag) {
    sweepLag_ = -1;
  }
}

void TEngine::MeterPath(bool probe) {
  NoteReportTiming(MeterReport[1]);
  UnpackReport(MeterReport, [this](uint16_t x) { Chain.FilterPush(x); });
  const double counts = ClampCounts(Chain.FirSum());
  MeterCounts = counts;
  MeterReportsUsed.fetch_add(1);
  // The correction belongs to the point's place on the whole axis, so a
  // sweep that starts above 10 Hz is corrected at the right frequency.
  const double position = screen_.Markers[kStartMarker].Pos.load() + PointIndex.load() * SweepStep.load();
  // A table its meter could not give whole is not interpolated, whatever the
  // menu says: the other input's table may still be.
  const CalEntry e = Cal.ReadingEntry(probe, tick_.basicOff, position);
  LevelDb = e.Gain * counts + e.Offset;
}

void TEngine::DemoPath(bool probe) {
  const long double r = DemoResonanceDb(PosToFreq(screen_.Markers[kGenMarker].Pos.load()));
  const long double a = CodeToAmplitude(tick_.levelCode, Intercept, MaxSine);
  Chain.PushRing(static_cast<double>(r * a / kSqrt2 + kDemoOffsetDb));
  double level = Chain.Delayed();
  MeterCounts = ClampCounts((level + 107.6338) * 23.6584);
  if (probe) level += 20;
  if (level > 30) {
    level = 30;
  } else if (!(level >= -90)) {
    level = -90;
  }
  LevelDb = level;
}

bool TEngine::SendWordTo(IGeneratorPort* g, uint32_t word) { return g ? g->SendWord(word) : false; }

bool TEngine::StopSequenceTo(IGeneratorPort* g) {
  bool sent = SendWordTo(g, CmdStop1(SelgenInitPending || setupLost_));
  sent = SendWordTo(g, kCmdStop2) && sent;
  return SendWordTo(g, kCmdStop3) && sent;
}

void TEngine::SendFreq() {
  if (inSection_) {
    freqDue_ = true;
    return;
  }
  SendFreqTo(Selgen.Device());
}

void TEngine::SendFreqTo(IGeneratorPort* g) {
  // The mark is taken before the word is read: a handler that moves marker 0
  // and then marks the resync is either seen whole now or served next tick.
  const bool resync = FreqResync.exchange(false);
  const int32_t w = screen_.Markers[kGenMarker].TuningWord.load();
  const int32_t last = LastTuningWord.load();
  int32_t d = static_cast<int32_t>(static_cast<uint32_t>(w) - static_cast<uint32_t>(last));
  const bool fine = d >= -kMaxFineStep && d <= kMaxFineStep;
  bool sent = true;
  if (resync || !fine) {
    const int32_t coarse = static_cast<int32_t>(static_cast<uint32_t>(w) & 0xFFFFF00u);
    sent = SendWordTo(g, CmdFreqCoarse(w));
    d = w - coarse;
  }
  // The fine word steps from what the generator holds: after a lost word
  // that is unknown, so the next frequency goes in full.
  sent = sent && SendWordTo(g, CmdFreqFine(d));
  if (sent) {
    LastTuningWord = w;
  } else {
    FreqResync = true;
  }
}

void TEngine::ClosingSequence(IGeneratorPort* g) {
  for (uint32_t w : {CmdStop1(false), CmdLevel(0), kCmdStop2, kCmdStop3, CmdRun(false)})
    if (!SendWordTo(g, w)) return;
}

TEngine::THold::THold(TEngine& e, THoldScope scope) : e_(e), scope_(scope) {
  e_.EngineHold.Raise(scope);
  if (scope == THoldScope::Trace) {
    e_.WaitForTickToEnd();
  } else {
    e_.WaitForWholeTick();
  }
}

TEngine::THold::~THold() { e_.EngineHold.Lower(scope_); }

namespace {

// Waits for the run seen busy to end, not for a moment with none busy: runs
// that follow each other closely may leave no such moment to see. The runs
// never wait for the caller; a whole tick may take several USB transfers, so
// after a short spin this sleeps instead of burning a core.
void WaitForRunToEnd(const std::atomic<bool>& busy, const std::atomic<uint32_t>& ended) {
  if (!busy.load()) return;
  const uint32_t seen = ended.load();
  for (int spins = 0; busy.load() && ended.load() == seen; ++spins) {
    if (spins < 200) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
}

}  // namespace

void TEngine::WaitForTickToEnd() const { WaitForRunToEnd(TickBusy, TicksEnded); }

void TEngine::WaitForWholeTick() const { WaitForRunToEnd(TickRunning, TicksRun); }

}  // namespace selvane
