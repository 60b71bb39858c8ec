// Frequency compensation and overlay: the two tools that act on a completed
// trace. Window thread; buffers change under the engine hold.
#include "form/main_form.h"
#include "engine/baseline.h"

namespace selvane {

void TMainForm::CompSetBtnClick() {
  {
    TEngine::THold hold(Engine);
    const TChBuffer copy = Engine.TraceBuf->Copy();
    const int32_t b = BaselineOf(*copy);
    TChArray& comp = *Engine.CompBuf;
    for (size_t i = 0; i < comp.Size(); ++i) {
      comp.Set(i, static_cast<int32_t>(static_cast<uint32_t>(copy->Get(i)) - static_cast<uint32_t>(b)));
      Engine.TraceBuf->Set(i, b);
    }
  }
  Engine.TraceInvalid = false;
  CompOnBtn.Enabled = true;
  CompOnBtn.Down = true;
  UpdateButtonColor(CompOnBtn);
}

void TMainForm::CompOnBtnClick() {
  {
    TEngine::THold hold(Engine);
    TChArray& trace = *Engine.TraceBuf;
    const TChArray& comp = *Engine.CompBuf;
    const bool on = CompOnBtn.IsDown();
    // Wrapping 32-bit arithmetic, so on and off again restore every point exactly.
    for (size_t i = 0; i < trace.Size(); ++i) {
      const uint32_t t = static_cast<uint32_t>(trace.Get(i)), c = static_cast<uint32_t>(comp.Get(i));
      trace.Set(i, static_cast<int32_t>(on ? t - c : t + c));
    }
  }
  UpdateButtonColor(CompOnBtn);
}

void TMainForm::OvrSetBtnClick() {
  Engine.OverlayBuf = Engine.TraceBuf->Copy();
  TChannel& overlay = FRAScreen->Channels[1];
  overlay.Data = Engine.OverlayBuf;
  overlay.StartFreq = FRAScreen->Channels[0].StartFreq.load();
  overlay.StopFreq = FRAScreen->Channels[0].StopFreq.load();
  OvrOnBtn.Enabled = true;
  OvrOnBtn.Down = true;
  OvrOnBtnClick();
  UpdateTraceFileMenu();
}

void TMainForm::OvrOnBtnClick() {
  UpdateButtonColor(OvrOnBtn);
  FRAScreen->Channels[1].Visible = OvrOnBtn.IsDown();
}

void TMainForm::InvalidateTraceTools() {
  CompSetBtn.Enabled = false;
  CompOnBtn.Down = false;
  UpdateButtonColor(CompOnBtn);
  CompOnBtn.Enabled = false;
  OvrSetBtn.Enabled = false;
  ZoomFitBtn.Enabled = false;
  PeakBtn.Enabled = false;
}

}  // namespace selvane
