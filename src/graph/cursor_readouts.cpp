// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/cursor_readouts.h"

#include <bit>
#include <optional>
#include <utility>

#include "graph/trace_points.h"
#include "values/value_texts.h"

namespace selvane {

namespace {

// FNV-1a, one 64-bit value at a time.
struct TDigest {
  uint64_t h = 1469598103934665603ull;
  // Bytes go in lowest first by shifting, so the digest doesn't depend on the machine's byte
  // order.
  void Mix(uint64_t v) {
    for (int b = 0; b < 8; ++b) {
      h ^= (v >> (8 * b)) & 0xFF;
      h *= 1099511628211ull;
    }
  }
};

// The buffer's address is mixed in, not its levels: storing new levels in place keeps the
// identity, while a copy with equal levels has another one. Frequencies enter by their exact bits.
TDigest IdentityDigest(const TChannel& live) {
  TDigest d;
  d.Mix(reinterpret_cast<uintptr_t>(live.Data.get()));
  d.Mix(std::bit_cast<uint64_t>(live.StartFreq.load()));
  d.Mix(std::bit_cast<uint64_t>(live.StopFreq.load()));
  return d;
}

}  // namespace

uint64_t TraceIdentity(const TChannel& live) { return IdentityDigest(live).h; }

uint64_t TraceFingerprint(const TChannel& live) {
  TDigest d = IdentityDigest(live);
  const size_t n = LengthOf(live.Data);
  // The cast to 32 bits stops sign extension: a level of -1 mixes as 0xFFFFFFFF. Without data no
  // point is mixed, and the fingerprint equals the identity.
  for (size_t i = 0; i < n; ++i) d.Mix(static_cast<uint32_t>(live.Data->Get(i)));
  return d.h;
}

// Takes down what PeakMarkApplies compares later, so a condition added to one belongs in the
// other. ReadTrace picks the difference while that view is shown.
void SetPeakMark(TFRAScreen& s, std::string text, std::string note, bool follow) {
  TPeakMark& m = s.PeakMark;
  m.Set = true;
  for (int i = 0; i < 4; ++i) m.CursorPos[i] = s.Cursors[i].Pos;
  m.ViewStart = s.Markers[kStartMarker].Pos;
  m.ViewStop = s.Markers[kStopMarker].Pos;
  m.LevelTop = s.LevelTop;
  m.LevelBottom = s.LevelBottom;
  m.Shift = s.ShiftOf(s.ReadTrace());
  m.TraceSum = TraceFingerprint(s.ReadTrace());
  m.TraceId = TraceIdentity(s.ReadTrace());
  m.Follow = follow;
  m.Text = std::move(text);
  m.Note = std::move(note);
  // An earlier fit belongs to an earlier result, so a caller with a new fit has to store it after
  // this call.
  m.Fit.clear();
  m.FitCurve.clear();
}

// The positions were copied, not worked out again, so exact comparison of the doubles is right.
// All four cursors must also be visible.
bool PeakMarkApplies(const TFRAScreen& s) {
  const TPeakMark& m = s.PeakMark;
  if (!m.Set) return false;
  for (int i = 0; i < 4; ++i)
    if (!s.Cursors[i].Visible || s.Cursors[i].Pos != m.CursorPos[i]) return false;
  if (s.Markers[kStartMarker].Pos != m.ViewStart || s.Markers[kStopMarker].Pos != m.ViewStop ||
      s.LevelTop != m.LevelTop || s.LevelBottom != m.LevelBottom || s.ShiftOf(s.ReadTrace()) != m.Shift)
    return false;
  // The levels change while a sweep is drawn, so comparing the fingerprint here would drop the
  // mark at the first new point.
  if (m.Follow) return TraceIdentity(s.ReadTrace()) == m.TraceId;
  // Last, since it reads every point: the one check that costs per frame.
  return TraceFingerprint(s.ReadTrace()) == m.TraceSum;
}

TCursorReadouts CursorReadouts(const TFRAScreen& s) {
  TCursorReadouts r;
  const TChannel& live = s.ReadTrace();
  std::optional<double> level[2];
  if (live.Visible && live.Data) {
    const TTraceSpan span = SpanOf(live);
    for (int n = 0; n < 2; ++n) {
      if (!s.Cursors[n].Visible) continue;
      level[n] = LevelAt(*live.Data, span, s.CursorFreq(s.Cursors[n].Pos));
      // The shift comes off before both the text and the difference. It is the same at both
      // cursors, so it cancels out in the difference.
      if (level[n]) level[n] = *level[n] - s.ShiftOf(live);
      if (level[n]) r.level[n] = DbToText(*level[n] / 100000.0);
    }
  }
  // Cursor 1 less cursor 0: levels of 2000000 and 500000 give -1500000, or -15 dB.
  if (level[0] && level[1]) r.levelDiff = "d =" + DbToText((*level[1] - *level[0]) / 100000.0);
  if (PeakMarkApplies(s)) {
    r.peak = s.PeakMark.Text;
    r.peakNote = s.PeakMark.Note;
    r.peakFit = s.PeakMark.Fit;
  }
  return r;
}

}  // namespace selvane
