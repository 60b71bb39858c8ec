// The sweep sequencer: one logarithmic step of marker 0 per tick from the
// start marker to the stop marker, one stored point per tick, five ticks
// behind the frequency that produced it.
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
void TEngine::ResetSweep() {
  if (TraceInvalid) {
    TraceBuf->Fill(kEmptyPoint);
    CompBuf->Fill(0);
  }
  PointIndex = -4;
  screen_.Channels[0].StartFreq = screen_.Markers[1].Freq.load();
  screen_.Channels[0].StopFreq = screen_.Markers[2].Freq.load();
  screen_.SetPointIndex(0);
  screen_.SetSweeping(true);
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
  screen_.MoveMarkerPos(0, screen_.Markers[1].Pos.load() - screen_.Markers[0].Pos.load());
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
  const double start = screen_.Markers[1].Pos, stop = screen_.Markers[2].Pos;
  const double step = (stop - start) * 50 / (c_.SwGaugeBar.Position * 1000.0);
  SweepStep = step;
  if (screen_.Markers[0].Pos + step <= stop + 1e-12) {
    screen_.MoveMarkerPos(0, step);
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
