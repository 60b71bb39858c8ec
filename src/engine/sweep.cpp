// The sweep sequencer: one logarithmic step of marker 0 per tick from the
// start marker to the stop marker, one stored point per tick, five ticks
// behind the frequency that produced it. Step k stands at start + k x step
// of the range the live trace took at its start, so each point's frequency
// is the one trace_points.h gives it.
#include "engine/engine.h"
#include "values/scales.h"

namespace selvane {

int TEngine::TraceLength() const { return c_.SwGaugeBar.Position * 1000 / 50 + 1; }

void TEngine::AllocTrace() {
  THold hold(*this);
  const size_t n = static_cast<size_t>(TraceLength());
  TraceBuf = NewChBuffer(n, kEmptyPoint);
  CompBuf = NewChBuffer(n, 0);
  screen_.Channels[0].Data = TraceBuf;
  screen_.Channels[0].Visible = true;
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
  SetSpan(screen_.Channels[0], MarkerSpan(), LengthOf(TraceBuf));
  screen_.SetPointIndex(0);
  screen_.SetSweeping(true);
}

TTraceSpan TEngine::MarkerSpan() const {
  return {screen_.Markers[1].Pos.load(), screen_.Markers[2].Pos.load(), LengthOf(TraceBuf), 0};
}

bool TEngine::TraceFitsSweep() const {
  return !TraceInvalid && LengthOf(TraceBuf) == static_cast<size_t>(TraceLength()) &&
         SameSweep(SpanOf(screen_.Channels[0]), MarkerSpan());
}

void TEngine::StorePoint() {
  const int32_t i = PointIndex;
  if (i < 0) {
    PointIndex = i + 1;
    return;
  }
  screen_.SetPointIndex(i);
  if (i > static_cast<int32_t>(LengthOf(TraceBuf)) - 1) return;
  const int32_t c = c_.CompOnBtn.IsDown() ? CompBuf->Get(i) : 0;
  TraceBuf->Set(i, RoundInt(LevelDb * 100000) - c);
  PointIndex = i + 1;
}

void TEngine::RewindSweep() {
  SweepRestart = false;
  SettleCount = 3;
  SweepStepIndex = 0;
  screen_.SetMarkerPos(0, PointPos(SpanOf(screen_.Channels[0]), 0));
  screen_.SetPointIndex(0);
  PointIndex = -4;
  SendFreq();
  SweepEndSeen = false;
}

void TEngine::AdvanceSweep() {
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
  const TTraceSpan span = SpanOf(screen_.Channels[0]);
  SweepStep = SweepStepOf(span.startPos, span.stopPos, span.sweepPoints);
  const double next = PointPos(span, static_cast<size_t>(SweepStepIndex) + 1);
  if (next <= span.stopPos + 1e-12) {
    ++SweepStepIndex;
    screen_.SetMarkerPos(0, next);
    SendFreq();
    return;
  }
  if (!SweepEndSeen) {
    SweepEndSeen = true;
    SettleCount = -4;
    return;
  }
  if (SettleCount < 0) {
    ++SettleCount;
    return;
  }
  RewindSweep();
  const bool single = c_.SingleSweepBtn.IsDown();
  post_.PostCall([this, single] {
    if (OnSweepComplete) OnSweepComplete(single);
  });
}

void TEngine::SetGenFreq(double f) {
  screen_.SetMarkerFreq(0, f);
  FreqResync = true;
}

void TEngine::SetFullRange() {
  screen_.SetMarkerFreq(1, 10);
  screen_.SetMarkerFreq(2, 15000000);
  TraceInvalid = true;
}

}  // namespace selvane
