// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep sequencer: one logarithmic step of marker 0 per tick from the
// start marker to the stop marker, one stored point per tick, five ticks
// behind the frequency that produced it. Step k stands at start + k x step
// of the range the live trace took at its start, so each point's frequency
// is the one trace_points.h gives it.
#include <algorithm>

#include "engine/engine.h"
#include "engine/sweep_ticks.h"
#include "graph/trace_csv.h"
#include "values/scales.h"

namespace selvane {

namespace {

// Trace units (dB x 100000) of what a stored point may hold: what a trace
// table holds, far inside 32 bits, so no level, however wild, wraps around.
constexpr int64_t kStoredLimit = static_cast<int64_t>(kMaxTraceCsvDb) * 100000;

// The point for a level in dB less the compensation in trace units, both
// clamped to the limit.
int32_t StoredPoint(double levelDb, int32_t compensation) {
  const double limit = static_cast<double>(kStoredLimit);
  const int64_t level = RoundInt(std::clamp(levelDb * 100000, -limit, limit));
  return static_cast<int32_t>(std::clamp(level - compensation, -kStoredLimit, kStoredLimit));
}

}  // namespace

int TEngine::TraceLength() const { return Settings().sweepSeconds * 1000 / 50 + 1; }

void TEngine::AllocTrace() {
  THold hold(*this);
  const size_t n = static_cast<size_t>(TraceLength());
  TraceBuf = NewChBuffer(n, kEmptyPoint);
  CompBuf = NewChBuffer(n, 0);
  screen_.Channels[kLiveChannel].Data = TraceBuf;
  screen_.Channels[kLiveChannel].Visible = true;
}

// The tick calls this inside its own step, where nothing else touches the
// trace; the window thread calls it under THold. It leaves EngineHold alone:
// a save and restore here would race with the window thread's holds.
// A trace kept for the new sweep has its range already; any other is emptied
// before it takes the markers' range, so no point is ever labelled with a
// frequency it was not measured at.
void TEngine::ResetSweep() {
  if (!TraceFitsSweep()) {
    TraceBuf->Fill(kEmptyPoint);
    CompBuf->Fill(0);
  }
  PointIndex = -4;
  SetSpan(screen_.Channels[kLiveChannel], MarkerSpan(), LengthOf(TraceBuf));
  screen_.SetPointIndex(0);
  screen_.SetSweeping(true);
}

TTraceSpan TEngine::MarkerSpan() const {
  // An instrument coming or going stops the run and empties the next trace,
  // so a sweep's points all take the path its start saw.
  return {screen_.Markers[kStartMarker].Pos.load(), screen_.Markers[kStopMarker].Pos.load(), LengthOf(TraceBuf), 0,
          Selgen.Present() && Selmet.Present()};
}

bool TEngine::TraceFitsSweep() const {
  return !TraceInvalid && LengthOf(TraceBuf) == static_cast<size_t>(TraceLength()) &&
         SameSweep(SpanOf(screen_.Channels[kLiveChannel]), MarkerSpan());
}

namespace {

// After a pause or a hold the meter path has settled on the frequency the
// generator held meanwhile, not on the steps that lead to the next point. A
// resume goes back this many steps, settles and steps on again, storing
// nothing until the first point not stored yet: its meter path then holds
// what an uninterrupted sweep's held. Resume tick, settle and these steps
// take 15 ticks, a whole number of the ring's five-tick pattern (5 reports
// of an even number of samples are a multiple of ten), so the ring's writes
// fall as they would have.
constexpr int32_t kResumeSteps = 11;
static_assert((1 + kSettleTicks + kResumeSteps) % 5 == 0);

}  // namespace

void TEngine::StorePoint() {
  if (!inSection_) tick_ = Settings();
  const int32_t i = PointIndex;
  if (i < storeFrom_) {  // the run-in after a rewind, or points a resume replays
    PointIndex = i + 1;
    return;
  }
  screen_.SetPointIndex(i);
  const int32_t last = static_cast<int32_t>(LengthOf(TraceBuf)) - 1;
  if (i > last) return;
  if (i == last && LastPointWaits()) return;
  const int32_t c = tick_.compOn ? CompBuf->Get(i) : 0;
  const double level = LevelDb;
  if (level == level) TraceBuf->Set(i, StoredPoint(level, c));  // a level that is no number leaves the point empty
  PointIndex = i + 1;
}

bool TEngine::LastPointWaits() const { return SweepEndSeen && SettleCount < -1; }

void TEngine::RewindSweep() {
  // Also at the rewind that ends a sweep: a level changed in the tick that
  // completed it would otherwise have its restart cleared here and the next
  // sweep overwrite a trace of two levels point by point.
  if (TraceStale.exchange(false)) TraceBuf->Fill(kEmptyPoint);
  SweepRestart = false;
  SettleCount = kSettleTicks;
  SweepStepIndex = 0;
  screen_.SetMarkerPos(kGenMarker, PointPos(SpanOf(screen_.Channels[kLiveChannel]), 0));
  screen_.SetPointIndex(0);
  PointIndex = -kLagPoints;
  SendFreq();
  SweepEndSeen = false;
  sweepFrozen_ = false;
  storeFrom_ = 0;
  sweepFresh_ = kFreshNotSeen;
  sweepLagSeen_ = false;
  // Every sweep meets the ring's writes in the same phase, so sweeps of the
  // same device repeat point for point.
  Chain.RestartDecimation();
}

void TEngine::ResumeSweep() {
  const int32_t next = PointIndex;
  const int32_t from = next - kResumeSteps;
  if (from < -kLagPoints) {  // too near the start: approach it again from there
    RewindSweep();
    return;
  }
  storeFrom_ = next;
  PointIndex = from;
  SettleCount = kSettleTicks;
  SweepEndSeen = false;
  SweepStepIndex = from + kLagPoints;
  screen_.SetMarkerPos(kGenMarker,
                       PointPos(SpanOf(screen_.Channels[kLiveChannel]), static_cast<size_t>(SweepStepIndex)));
  SendFreq();
}

void TEngine::AdvanceSweep() {
  if (sweepFrozen_ && !SweepRestart) {
    sweepFrozen_ = false;
    if (PointIndex < static_cast<int32_t>(LengthOf(TraceBuf))) {
      ResumeSweep();
      return;
    }
  }
  if (SettleCount > 0) {
    --SettleCount;
    return;
  }
  StorePoint();
  if (SweepRestart) {
    ResetSweep();
    RewindSweep();
    return;
  }
  // The trace's own range and length (20 points per second of sweep time),
  // not the markers': it was emptied for them at its start.
  const TTraceSpan span = SpanOf(screen_.Channels[kLiveChannel]);
  SweepStep = SweepStepOf(span.startPos, span.stopPos, span.sweepPoints);
  const double next = PointPos(span, static_cast<size_t>(SweepStepIndex) + 1);
  if (next <= span.stopPos + 1e-12) {
    ++SweepStepIndex;
    screen_.SetMarkerPos(kGenMarker, next);
    SendFreq();
    return;
  }
  if (!SweepEndSeen) {
    SweepEndSeen = true;
    const bool lastInHold = PointIndex + kEndHoldTicks - 1 >= static_cast<int32_t>(LengthOf(TraceBuf)) - 1;
    SettleCount = -(kEndHoldTicks + (lastInHold ? kLastPointSettleTicks : 0));
    return;
  }
  if (SettleCount < 0) {
    ++SettleCount;
    return;
  }
  // The trace is complete: what the meter's reports were like over it.
  TChannel& live = screen_.Channels[kLiveChannel];
  live.MeterFresh = sweepFresh_;
  live.MeterLag = sweepLag_;
  RewindSweep();
  const bool single = tick_.singleSweep;
  post_.PostCall([this, single] {
    if (OnSweepComplete) OnSweepComplete(single);
  });
}

void TEngine::SetGenFreq(double f) {
  screen_.SetMarkerFreq(kGenMarker, f);
  FreqResync = true;
}

void TEngine::SetFullRange() {
  screen_.SetMarkerFreq(kStartMarker, kLowestFreq);
  screen_.SetMarkerFreq(kStopMarker, kHighestFreq);
  TraceInvalid = true;
}

}  // namespace selvane
