// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement engine: shared state, the 50 ms tick, the signal chain's
// two paths, the sweep sequencer and the generator's command routines.
// TimerProc and everything it calls run on the timer thread; the window
// thread reads and writes the shared values below, all of them atomics or
// behind a short lock. The tick reads the controls only as the settings the
// window publishes, and the window's requests are the methods below, each of
// which sets what it must in the order the tick needs. A tick does its
// transfers outside its two short sections (TickBusy), in which alone it
// reads the settings and requests and touches the trace; the window thread's
// holds and instrument changes wait for a section, never for a transfer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "controls/main_controls.h"
#include "engine/cal_lookup.h"
#include "engine/engine_hold.h"
#include "engine/engine_settings.h"
#include "engine/instrument_slot.h"
#include "engine/signal_chain.h"
#include "window_ports/window_post.h"
#include "graph/ch_buffer.h"
#include "graph/fra_screen.h"
#include "graph/trace_points.h"
#include "link/instrument_ports.h"
#include "link/meter_report.h"

namespace selvane {

class TEngine {
 public:
  TEngine(TMainControls& controls, TFRAScreen& screen, IWindowPost& post);

  void ClearEngineFlags();

  // Window thread: the controls the tick reads, published as one value. Run
  // after any change of a control the settings hold; the requests below run
  // it first themselves, so the tick that serves a request sees the controls
  // it was made with.
  void PublishControls();
  // The settings last published. Any thread (a short lock).
  TEngineSettings Settings() const;

  // Requests of the window thread, served by the next tick's sections.
  // The run state changed (Run pressed or released, or an instrument came or
  // went): the next tick sends the run words, and those of a run only after
  // its CmdRun 1.
  void RequestRunChange();
  // The output level changed: the next running tick sends it.
  void RequestLevel();
  // The generator's frequency went elsewhere than the last word sent: the
  // next frequency goes in full.
  void ResyncFreq();
  // What becomes of the live trace at a restart.
  enum class TTraceFate {
    Kept,     // kept where it still fits the sweep
    Invalid,  // measured on another range, sweep time or source: emptied
  };
  // The sweep starts again at its next step. The trace is marked as `fate`
  // says before the restart is asked for, so no tick restarts on points the
  // mark should have emptied.
  void RestartSweep(TTraceFate fate = TTraceFate::Kept);
  // No restart after all: the sweep under way goes on (its marks stay).
  void CancelRestart();
  // The next run or restart empties the live trace (TraceInvalid), or no
  // longer does: the trace fits the sweep that comes next.
  void InvalidateTrace();
  void MarkTraceValid();
  // The trace's points were measured at other conditions than the controls
  // now show (see TraceStale); false when it was marked so already.
  bool MarkTraceStale();
  // A generator claimed into its slot: the next tick sends it the stop words
  // and the run state, and its first frequency in full. Waits for a tick's
  // section under way (microseconds), so the run change goes with the
  // generator it belongs to.
  void ClaimGenerator(IGeneratorPort* g);
  // After the generator left its slot and Run was released: the requests
  // still pending are dropped, once the section under way (which may have
  // seen Run down) is over.
  void DropRequests();

  // Timer thread: the timer callback; no tick while a tick hold stands.
  void TimerProc();
  void EngineTick();
  // The timer's clock thread, at a period that finds the tick still running
  // (a transfer that takes its time): the window keeps its refresh, and the
  // read under way is known to be too late for its point.
  void TimerOverrun();

  // Signal chain (timer thread; outside a tick, with the settings published
  // now).
  void ProcessReport(bool probe);

  // Sweep sequencer. The sweep keeps its place itself (SweepStepIndex) and
  // stands marker 0 on each step; the frequency words are marker 0's. Marker
  // 0 stays the one home of the generator's frequency: the user also sets it
  // there while no sweep runs and the graph draws it, so a copy in the engine
  // would have to follow it both ways.
  void AllocTrace();          // window thread, while no tick can step the sweep
  void ResetSweep();          // timer thread, or window thread under THold
  void StorePoint();          // timer thread (outside a tick: with the settings published now)
  void RewindSweep();         // timer thread
  void ResumeSweep();         // timer thread: the first step after a pause or hold
  void AdvanceSweep();        // timer thread
  void SetGenFreq(double f);  // window thread
  void SetFullRange();        // window thread
  int TraceLength() const;    // N for the published sweep time
  // The live trace was measured over the markers' range with the current
  // length and is not marked invalid, so a sweep starting now keeps it.
  // Either thread (atomics and the settings' short lock).
  bool TraceFitsSweep() const;
  // The markers' sweep for the live trace's length, through the meter path
  // when both instruments are present.
  TTraceSpan MarkerSpan() const;

  // Generator words to the claimed generator (timer thread, except
  // ClosingSequence on the window thread). Inside a tick's section SendFreq
  // only marks the frequency due; the tick sends it after the section.
  // A failed word leaves LastTuningWord alone and sets FreqResync, so the
  // next frequency goes in full.
  void SendFreq();
  // Window thread, once no tick runs: the words that leave generator `g` idle.
  // It stops at the first word that fails: a generator that does not answer
  // costs the close one transfer's bound, not one for each word.
  void ClosingSequence(IGeneratorPort* g);

  // The engine held for one scope, raised at construction and lowered by its
  // own end. A trace hold (window thread) waits until a tick's section that
  // passed its test before is over (microseconds, no transfer), so buffers
  // and the range can be changed safely; a tick hold waits for the whole
  // tick seen running, transfers included, and keeps every tick out: only
  // the record transfers' thread raises one (the window thread may end it),
  // never the window thread, which would wait for the tick's transfers.
  class THold {
   public:
    explicit THold(TEngine& e, THoldScope scope = THoldScope::Trace);
    ~THold();
    THold(const THold&) = delete;
    THold& operator=(const THold&) = delete;

   private:
    TEngine& e_;
    THoldScope scope_;
  };
  // Waits for the tick's section seen under way (microseconds: no transfer
  // runs in one); a section that starts later sees what the caller set before.
  void WaitForTickToEnd() const;
  // Waits for the whole tick seen running, transfers included (for the
  // calibration transfers, which must not meet the tick's on the instruments).
  void WaitForWholeTick() const;

  // Runs on the window thread when a sweep is complete; `single` is the
  // state of the Single button the tick saw. Set by the main form.
  std::function<void(bool single)> OnSweepComplete;

  // Shared state.
  std::atomic<bool> TickBusy{false};     // a tick is in one of its sections
  std::atomic<uint32_t> TicksEnded{0};   // counts the sections that have ended
  std::atomic<bool> TickRunning{false};  // a tick (or a try under a tick hold) is under way, transfers included
  std::atomic<uint32_t> TicksRun{0};     // counts the ticks (and tries under a tick hold) that have ended
  std::atomic<uint32_t> Overruns{0};     // periods that found the tick still running
  // Periods in a row without a meter answer in time: a tick whose read
  // failed, came back short or came late counts one, and so does each period
  // that finds the tick still inside its read; a read in time starts again
  // from 0. Timer thread and the timer's clock thread write, the window reads.
  std::atomic<int32_t> MeterMisses{0};
  // Three periods (150 ms) in a row: one late read is a scheduling hiccup,
  // three mean the meter does not answer, well before the readout's next
  // update (every seventh refresh) would show a stale level.
  static constexpr int32_t kSilentMeterMisses = 3;
  // A claimed meter has not answered in time for kSilentMeterMisses periods.
  // Any thread.
  bool MeterSilent() const { return Selmet.Present() && MeterMisses.load() >= kSilentMeterMisses; }
  std::atomic<bool> SweepActive{false};  // written by the window as the run and sweep mode show
  // The requests' marks: set by the request methods above (and by the tick
  // itself), consumed by the tick. Read here by the window and the tests.
  std::atomic<bool> SelgenInitPending{false};
  std::atomic<bool> RunStateChanged{false};
  std::atomic<bool> OutLevelChanged{false};
  std::atomic<bool> SweepRestart{false};
  std::atomic<bool> FreqResync{false};
  // Raised by THold only; ClearEngineFlags and DropRequests leave it to its
  // holders.
  TEngineHold EngineHold;

  TMeterReport MeterReport = {};  // timer thread only; processed only when it came in time
  std::atomic<double> MeterCounts{0};
  // Counts the meter reports fed into MeterCounts (in time, whole), so a
  // reader can tell a fresh value from a stale one. Timer thread writes.
  std::atomic<uint32_t> MeterReportsUsed{0};
  std::atomic<double> LevelDb{0};
  std::atomic<float> Intercept{0};
  std::atomic<float> MaxSine{0};
  std::atomic<int32_t> LastTuningWord{2147483647};

  std::atomic<double> SweepStep{0};
  std::atomic<int32_t> SettleCount{0};
  std::atomic<int32_t> PointIndex{-4};
  std::atomic<bool> SweepEndSeen{false};
  std::atomic<bool> TraceInvalid{true};
  // The trace's points were measured at another output level or probe
  // setting than the controls now show: the next rewind empties them. Unlike
  // TraceInvalid it keeps the compensation, whose offsets do not depend on
  // the level. Set by the window, consumed by the rewind.
  std::atomic<bool> TraceStale{false};
  int32_t SweepStepIndex = 0;  // timer thread only: the step marker 0 stands on
  // Replaced only on the window thread under THold (or while no sweep runs).
  TChBuffer TraceBuf, OverlayBuf, CompBuf;

  TSignalChain Chain;  // timer thread only, after DesignLowPass at start
  TCalibration Cal;

  // The claimed instruments; empty when absent (the Demo case).
  TInstrumentSlot<IGeneratorPort> Selgen;
  TInstrumentSlot<IMeterPort> Selmet;

 private:
  class TTickSection;
  bool LastPointWaits() const;
  void DemoPath(bool probe);
  void MeterPath(bool probe);
  // The meter path serves this tick (else the Demo signal does).
  bool MeterPathTaken() const;
  // Reads this tick's report into MeterReport: true when it came, in time.
  bool ReadMeterReport();
  void CountMeterMiss();  // timer thread or the timer's clock thread
  // The word routines on the generator the tick began with.
  bool SendWordTo(IGeneratorPort* g, uint32_t word);
  bool StopSequenceTo(IGeneratorPort* g);  // true when all three went out
  // Marks `word` (one of the lost bits below) lost on generator g.
  void MarkLost(IGeneratorPort* g, bool& word);
  void SendFreqTo(IGeneratorPort* g);
  // The settings the tick's section took (timer thread only), and the
  // published ones with their lock.
  TEngineSettings tick_;
  mutable std::mutex settingsMutex_;
  TEngineSettings settings_;
  // Timer thread only: a tick of an active sweep passed without a step (Pause
  // or a hold), and the point the replay after it stores first.
  bool sweepFrozen_ = false;
  // The meter's reports since the sweep's rewind (TMeterSeen), and the lag
  // the meter says for the tick's report. Timer thread.
  void NoteReportTiming(int firstSlot);
  int32_t sweepFresh_ = kFreshNotSeen;
  double sweepLag_ = -1;
  bool sweepLagSeen_ = false;
  std::optional<double> reportLag_;
  int32_t storeFrom_ = 0;

  TMainControls& c_;
  TFRAScreen& screen_;
  IWindowPost& post_;
  // Timer thread only. The run state whose run word this generator was last
  // sent: words of a run go out only after its CmdRun 1, whatever a handler
  // has already shown on the Run button.
  bool runServed_ = false;
  // Timer thread only: the run change, level and setup words whose send
  // failed on generator lostOn_; the next tick asks for them again.
  IGeneratorPort* lostOn_ = nullptr;
  bool runLost_ = false, levelLost_ = false, setupLost_ = false;
  std::atomic<bool> meterReading_{false};  // the tick is inside its meter read
  bool inSection_ = false;                 // SendFreq marks the frequency due instead of sending
  bool freqDue_ = false;
};

}  // namespace selvane
