#include "graph/cursor_readouts.h"

#include <bit>
#include <optional>
#include <utility>

#include "graph/trace_points.h"
#include "values/value_texts.h"

namespace selvane {

uint64_t TraceFingerprint(const TChannel& live) {
  // FNV-1a over the buffer's identity, the frequencies and the points.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](uint64_t v) {
    for (int b = 0; b < 8; ++b) {
      h ^= (v >> (8 * b)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  mix(reinterpret_cast<uintptr_t>(live.Data.get()));
  mix(std::bit_cast<uint64_t>(live.StartFreq.load()));
  mix(std::bit_cast<uint64_t>(live.StopFreq.load()));
  const size_t n = LengthOf(live.Data);
  for (size_t i = 0; i < n; ++i) mix(static_cast<uint32_t>(live.Data->Get(i)));
  return h;
}

void SetPeakMark(TFRAScreen& s, std::string text) {
  TPeakMark& m = s.PeakMark;
  m.Set = true;
  for (int i = 0; i < 4; ++i) m.CursorPos[i] = s.Cursors[i].Pos;
  m.ViewStart = s.Markers[1].Pos;
  m.ViewStop = s.Markers[2].Pos;
  m.LevelTop = s.LevelTop;
  m.LevelBottom = s.LevelBottom;
  m.TraceSum = TraceFingerprint(s.Channels[0]);
  m.Text = std::move(text);
}

bool PeakMarkApplies(const TFRAScreen& s) {
  const TPeakMark& m = s.PeakMark;
  if (!m.Set) return false;
  for (int i = 0; i < 4; ++i)
    if (!s.Cursors[i].Visible || s.Cursors[i].Pos != m.CursorPos[i]) return false;
  if (s.Markers[1].Pos != m.ViewStart || s.Markers[2].Pos != m.ViewStop || s.LevelTop != m.LevelTop ||
      s.LevelBottom != m.LevelBottom)
    return false;
  // Last, since it reads every point: the one check that costs per frame.
  return TraceFingerprint(s.Channels[0]) == m.TraceSum;
}

TCursorReadouts CursorReadouts(const TFRAScreen& s) {
  TCursorReadouts r;
  const TChannel& live = s.Channels[0];
  std::optional<double> level[2];
  if (live.Visible && live.Data) {
    const TTraceSpan span = SpanOf(live);
    for (int n = 0; n < 2; ++n) {
      if (!s.Cursors[n].Visible) continue;
      level[n] = LevelAt(*live.Data, span, s.CursorFreq(s.Cursors[n].Pos));
      if (level[n]) r.level[n] = DbToText(*level[n] / 100000.0);
    }
  }
  if (level[0] && level[1]) r.levelDiff = "d =" + DbToText((*level[1] - *level[0]) / 100000.0);
  if (PeakMarkApplies(s)) r.peak = s.PeakMark.Text;
  return r;
}

}  // namespace selvane
