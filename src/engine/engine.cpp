#include "engine/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/output_level.h"
#include "values/scales.h"

#include "link/generator_words.h"

namespace selvane {

TEngine::TEngine(TMainControls& controls, TFRAScreen& screen, IWindowPost& post)
    : c_(controls), screen_(screen), post_(post) {}

void TEngine::ClearEngineFlags() {
  RunStateChanged = false;
  OutLevelChanged = false;
  SweepRestart = false;
  FreqResync = false;
  // EngineHold belongs to its holders, who lower it themselves; clearing it
  // here would end a hold that a handler still relies on.
}

void TEngine::TimerProc() {
  // Only this thread changes the guard from 0 to busy; the calibration
  // transfers park it from the window thread.
  int32_t g = TickGuard.load();
  while (g > 0) {
    if (TickGuard.compare_exchange_weak(g, g - 1)) return;
  }
  // Busy before the guard is taken: a transfer that parks the guard and then
  // finds no tick busy knows that none can start until it lets go.
  TickBusy.store(true);
  if (!TickGuard.compare_exchange_strong(g, kTickGuardBusy)) {  // parked meanwhile
    TicksEnded.fetch_add(1);
    TickBusy.store(false);
    return;
  }
  EngineTick();
  TicksEnded.fetch_add(1);
  TickBusy.store(false);
  int32_t busy = TickGuard.load();
  // Leave a guard that was parked during the tick parked.
  while (busy <= kTickGuardBusy && !TickGuard.compare_exchange_weak(busy, 0)) {
  }
}

void TEngine::EngineTick() {
  post_.PostRefresh();

  if (RunStateChanged.exchange(false)) {
    if (c_.RunBtn.IsDown()) {
      OutLevelChanged = true;
      if (SweepActive) {
        SweepRestart = true;
      } else {
        FreqResync = true;
      }
    } else {
      StopSequence();
    }
    SelgenDevSetFeature(CmdRun(c_.RunBtn.IsDown()));
  }

  if (SelmetPresent) {
    MeterReport[0] = 0;
    // The declared length, but never past the buffer: a meter that declares
    // a longer report still fills only MeterReport.
    if (IMeterPort* m = SelmetDev.load())
      m->ReadInputReport(MeterReport, std::min(m->InputReportLength(), kMeterReportSize));
  }

  ProcessReport(c_.ProbeBtn.IsDown());

  if (!c_.RunBtn.IsDown()) return;
  if (OutLevelChanged) SendLevel();
  SendSetup();
  if (SweepActive) {
    if (!EngineHold && (!c_.PauseBtn.IsDown() || SweepRestart)) {
      AdvanceSweep();
    } else {
      sweepFrozen_ = true;  // the meter path settles on one frequency meanwhile
    }
  } else if (FreqResync) {
    SendFreq();
  }
}

void TEngine::ProcessReport(bool probe) {
  if (EngineHold) return;
  if (c_.PauseBtn.IsDown() && !SweepRestart) return;
  const bool meter = SelmetPresent && (SelgenPresent || !c_.RunBtn.IsDown());
  if (meter) {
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

void TEngine::MeterPath(bool probe) {
  UnpackReport(MeterReport, [this](uint16_t x) { Chain.FilterPush(x); });
  const double counts = ClampCounts(Chain.FirSum());
  MeterCounts = counts;
  // The correction belongs to the point's place on the whole axis, so a
  // sweep that starts above 10 Hz is corrected at the right frequency.
  const double position = screen_.Markers[1].Pos.load() + PointIndex.load() * SweepStep.load();
  // A table its meter could not give whole is not interpolated, whatever the
  // menu says: the other input's table may still be.
  const CalEntry e = Cal.CalLookup(probe, c_.Compensationoff1.Checked || !Cal.Complete(probe), position);
  LevelDb = e.Gain * counts + e.Offset;
}

void TEngine::DemoPath(bool probe) {
  const long double r = DemoResonanceDb(PosToFreq(screen_.Markers[0].Pos.load()));
  const long double a = CodeToAmplitude(c_.SineGaugeBar.Position, Intercept, MaxSine);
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

bool TEngine::SelgenDevSetFeature(uint32_t word) {
  IGeneratorPort* g = SelgenDev.load();
  return g ? g->SendWord(word) : false;
}

void TEngine::SendLevel() {
  OutLevelChanged = false;
  SelgenDevSetFeature(CmdLevel(c_.SineGaugeBar.Position & 0xFF));
}

void TEngine::SendSetup() {
  if (SelgenInitPending.exchange(false)) SelgenDevSetFeature(kCmdSetup);
}

void TEngine::StopSequence() {
  SelgenDevSetFeature(CmdStop1(SelgenInitPending));
  SelgenDevSetFeature(kCmdStop2);
  SelgenDevSetFeature(kCmdStop3);
}

void TEngine::SendFreq() {
  const int32_t w = screen_.Markers[0].TuningWord.load();
  int32_t d = static_cast<int32_t>(static_cast<uint32_t>(w) - static_cast<uint32_t>(LastTuningWord.load()));
  const bool fine = d >= -kMaxFineStep && d <= kMaxFineStep;
  if (FreqResync || !fine) {
    FreqResync = false;
    LastTuningWord = static_cast<int32_t>(static_cast<uint32_t>(w) & 0xFFFFF00u);
    SelgenDevSetFeature(CmdFreqCoarse(w));
    d = w - LastTuningWord;
  }
  SelgenDevSetFeature(CmdFreqFine(d));
  LastTuningWord = w;
}

void TEngine::ClosingSequence() {
  SelgenDevSetFeature(CmdStop1(false));
  SelgenDevSetFeature(CmdLevel(0));
  SelgenDevSetFeature(kCmdStop2);
  SelgenDevSetFeature(kCmdStop3);
  SelgenDevSetFeature(CmdRun(false));
}

void TEngine::RaiseHold() {
  EngineHold.Raise();
  WaitForTickToEnd();
}

TEngine::THold::THold(TEngine& e) : e_(e) { e_.RaiseHold(); }

TEngine::THold::~THold() { e_.EngineHold.Lower(); }

void TEngine::WaitForTickToEnd() const {
  // Waits for the tick seen busy to end, not for a moment with no tick busy:
  // ticks that follow each other closely may leave no such moment to see.
  // Any tick that starts later sees the caller's hold or parked guard. A tick
  // never waits for this thread; with instruments it may take several USB
  // transfers, so after a short spin this sleeps instead of burning a core.
  if (!TickBusy.load()) return;
  const uint32_t seen = TicksEnded.load();
  for (int spins = 0; TickBusy.load() && TicksEnded.load() == seen; ++spins) {
    if (spins < 200) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
}

}  // namespace selvane
