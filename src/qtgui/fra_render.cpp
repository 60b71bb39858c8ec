// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtgui/fra_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <QFontInfo>

#include "graph/cursor_readouts.h"
#include "graph/difference_trace.h"
#include "graph/trace_points.h"
#include "qtgui/graph_canvas.h"
#include "qtgui/trace_vertices.h"
#include "values/scales.h"
#include "values/value_texts.h"

namespace selvane {

namespace {

constexpr TColor kRangeColors[2] = {0xF0F080, 0xF000F0};
constexpr TColor kDecadeColors[7] = {0x00078D, 0x00109C, 0x001CAB, 0x002BBA, 0x003DC9, 0x0052D8, 0x0000FF};
const char* const kUnitPrefixes[3] = {"", "K", "M"};
constexpr int kGlyph[8][2] = {{-4, 3}, {0, -1}, {0, -10}, {-4, -14}, {4, -14}, {0, -10}, {0, -1}, {4, 3}};
constexpr TColor kButtonFace = 0xF0F0F0;
constexpr TColor kOrange = 0x0040D0;
constexpr TColor kFitCurveColor = clLime;
constexpr TColor kGridLine = 0x707070;

// Pixel coordinates far outside the picture are saturated before they become
// integers, so a very narrow view cannot overflow them.
int SatRound(long double v) {
  constexpr long double kLimit = 1e6L;
  if (!(v > -kLimit)) return -1000000;
  if (v > kLimit) return 1000000;
  return RoundInt(static_cast<double>(v));
}

long double Frac(long double x) { return x - std::trunc(x); }

// The graph's texts are UTF-8 (the fit's "±").
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// 10, 20, ... 5K, 70K, 2M: the label of (i + 1) x 10^e Hz.
QString FreqLabel(int e, int i) {
  const int m = ((e % 3) + 3) % 3;
  const int p = e >= 0 ? e / 3 : -1;
  if (p < 0 || p > 2) return QString();
  return Q(Fixed(std::pow(10.0L, m) * (i + 1), 5, 0)) + kUnitPrefixes[p];
}

}  // namespace

QFont GraphLabelFont() {
  QFont f("Liberation Sans");
  f.setPixelSize(11);
  if (QFontInfo(f).family() != "Liberation Sans") {
    f = QFont("DejaVu Sans");
    f.setPixelSize(10);
  }
  return f;
}

TFRABitmap::TFRABitmap(TFRAScreen& screen) : s_(screen), bitmap_(1, 1, QImage::Format_RGB32) {}

TFRABitmap::~TFRABitmap() = default;

void TFRABitmap::SetFont(const QFont& font) {
  font_ = font;
  store_.texts.clear();
  pictureStore_.texts.clear();
  s_.FontColor = clSilver;
  redrawAll_ = true;  // the recorded calls do not name the font
}

const QImage& TFRABitmap::ResizeScreen(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (bitmap_.width() != width || bitmap_.height() != height) {
    bitmap_ = QImage(width, height, QImage::Format_RGB32);
    redrawAll_ = true;
  }
  s_.SetSize(width, height);
  return RenderScreen();
}

void TFRABitmap::SetPixelRatio(double ratio) {
  if (!(ratio > 0) || ratio > 16) ratio = 1;  // nothing a screen reports
  if (ratio == ratio_) return;
  ratio_ = ratio;
  screen_ = QImage();
  store_.texts.clear();  // prepared for the old ratio
  redrawAll_ = true;
}

std::vector<const TDrawList*> TFRABitmap::Drawing() const { return {&still_[0], &moving_[now_ ^ 1]}; }

void TFRABitmap::DrawPicture() {
  pictureStale_ = false;
  TGraphCanvas c(bitmap_, font_, pictureStore_);
  for (const TDrawList* list : Drawing()) list->Play(c, c.Whole());
}

const QImage& TFRABitmap::Bitmap() {
  if (pictureStale_) DrawPicture();
  return bitmap_;
}

TFRABitmap::TStillKey TFRABitmap::StillKey() const {
  TStillKey k;
  std::memset(&k, 0, sizeof k);  // compared bit for bit, padding included
  k.width = bitmap_.width();
  k.height = bitmap_.height();
  k.back = s_.BackColor;
  k.labels = s_.FontColor;
  k.levelTop = s_.LevelTop;
  k.levelBottom = s_.LevelBottom;
  k.difference = s_.DifferenceShown();
  for (int i = 0; i < 2; ++i) {
    k.markers[i] = {s_.Markers[i + 1].Pos.load(), s_.Markers[i + 1].Freq.load()};
    const TChannel& ch = s_.Channels[i];
    k.ranges[i] = {ch.Visible ? ch.StartFreq.load() : -1.0, ch.Visible ? ch.StopFreq.load() : -1.0};
  }
  return k;
}

const QImage& TFRABitmap::RenderScreen() {
  // Record this frame's calls, reading the model (and the timer thread's
  // atomics) once; the picture is then brought up to date from the record.
  s_.ComputeLayout();
  UpdateDifference(s_);  // the live trace may have grown since
  TGraphCanvas rec(bitmap_, font_, store_);
  changed_.clear();
  // Frame, band and grid are recorded again only when what they show
  // changed; most frames reuse the last record as it is.
  const TStillKey key = StillKey();
  if (redrawAll_ || !(key == stillKey_)) {
    TDrawList& fresh = still_[1];
    fresh.Clear();
    rec.Record(&fresh);
    DrawFrame(rec);
    DrawGrid(rec);
    if (redrawAll_ || !(fresh == still_[0])) changed_.push_back(rec.Whole());
    std::swap(still_[0], still_[1]);
    stillKey_ = key;
  }
  const TDrawList& still = still_[0];
  TDrawList& moving = moving_[now_];
  moving.Clear();
  rec.Record(&moving);
  DrawGeneratorText(rec);
  // Under the traces and cursor lines: the readouts inside the plot never
  // hide what is measured.
  DrawTraceReadouts(rec, rec.TextWidth("8.88888 Hz"));
  DrawLegend(rec);
  DrawMaskVerdict(rec);
  DrawMaskLines(rec);
  DrawTraces(rec);
  DrawMaskPoints(rec);
  DrawMarkers(rec);
  DrawCursors(rec);
  DrawLevelReference(rec);
  rec.Record(nullptr);
  const int before = now_ ^ 1;
  if (changed_.empty()) changed_ = TDrawList::Changes(moving_[before], moving);
  if (!changed_.empty()) {
    // Each changed box drawn again, everything that reaches into it in the
    // order of the steps: the frame, band and grid cost little inside a small
    // box (their background is a fill), and nothing needs to be kept.
    QImage* target = &bitmap_;
    if (ratio_ != 1) {
      const QSize device(static_cast<int>(TGraphCanvas::DeviceEdge(bitmap_.width(), ratio_)),
                         static_cast<int>(TGraphCanvas::DeviceEdge(bitmap_.height(), ratio_)));
      if (screen_.size() != device) {
        screen_ = QImage(device, QImage::Format_RGB32);
        screen_.setDevicePixelRatio(ratio_);
      }
      target = &screen_;
    }
    pictureStale_ = ratio_ != 1;
    TGraphCanvas c(*target, font_, store_, bitmap_.size(), ratio_);
    for (const TClipBox& box : changed_) {
      still.Play(c, box);
      moving.Play(c, box);
    }
  }
  redrawAll_ = false;
  now_ = before;
  return Screen();
}

TClipBox TFRABitmap::PlotClip() const { return {s_.PlotLeft, s_.PlotTop, s_.PlotRight + 1, s_.PlotBottom}; }

// DrawFrame and DrawGrid read nothing of the model beyond what TStillKey
// holds (with the layout that follows from it).
void TFRABitmap::DrawFrame(TGraphCanvas& c) {
  s_.ComputeLayout();
  const int w = s_.Width(), h = s_.Height();
  // The frequency grid's vertical lines go in with the background, in the
  // same pass; they share their grey with the level lines, so drawing them
  // before those changes no pixel.
  FreqGrid();
  c.ClearWithColumns(s_.BackColor, s_.PlotTop, s_.PlotBottom + 1, lineX_, kGridLine);
  c.FrameRect(1, 1, w - 1, h - 1, kButtonFace);

  const int y = s_.RangeLineY;
  c.HLine(s_.PlotLeft, s_.PlotRight + 2, y, 0x606000);
  c.HLine(s_.FreqToX(true, s_.Markers[kStartMarker].Freq), s_.FreqToX(true, s_.Markers[kStopMarker].Freq) + 1, y,
          0xA0A000);
  for (int ch = 0; ch < 2; ++ch) {
    const TChannel& chan = s_.Channels[ch];
    if (!chan.Visible || !(chan.StartFreq > 0) || !(chan.StopFreq > 0)) continue;
    c.HLine(s_.FreqToX(true, chan.StartFreq), s_.FreqToX(true, chan.StopFreq) + 1, y, kRangeColors[ch] ^ 0x606000,
            TGraphCanvas::Mode::Xor);
  }

  int left = s_.PlotLeft;
  for (int d = 1; d <= 6; ++d) {
    const int right = s_.PlotLeft + RoundInt(d * s_.FullPixPerDecade);
    c.FillRect(left, s_.BandY - 5, right, s_.BandY + 1, kDecadeColors[d - 1]);
    left = right;
  }
  c.FillRect(left, s_.BandY - 5, s_.PlotRight + 1, s_.BandY + 1, kDecadeColors[6]);
  c.FrameRect(s_.PlotLeft, s_.BandY - 6, s_.PlotRight + 2, s_.BandY + 2, clSilver);

  for (int k = 0; k <= 6; ++k) {
    for (int i = 0; i <= 8; ++i) {
      const int x = s_.PlotLeft + RoundInt((std::log10(i + 1.0) + k) * s_.FullPixPerDecade);
      if (x >= s_.PlotRight) break;
      if (i == 0) {
        c.VLine(x, s_.BandY, s_.BandY - 12, clSilver);
        const QString label = FreqLabel(k + 1, 0);
        c.TextOut(x - c.TextWidth(label) / 2, s_.BandY - 25, label, s_.FontColor, s_.BackColor);
      } else {
        c.VLine(x, s_.BandY, s_.BandY - 6, clSilver);
      }
    }
  }

  const int ty = s_.BandY + 7;
  c.TextOut(7, ty, Q(FreqToText(1, s_.Markers[kStartMarker].Freq)), 0xC0C000, s_.BackColor);
  c.TextOut(s_.PlotRight - c.TextWidth("8.88888 Hz") + 14, ty, Q(FreqToText(1, s_.Markers[kStopMarker].Freq)), 0xC0C000,
            s_.BackColor);
}

void TFRABitmap::DrawGeneratorText(TGraphCanvas& c) {
  // Last of the band's texts; it follows the sweep, so it is drawn with the
  // traces rather than with the frame (nothing drawn in between reaches it).
  const QString gen = Q(FreqToText(2, s_.Markers[kGenMarker].Freq));
  c.TextOut((s_.PlotRight + s_.PlotLeft - c.TextWidth(gen)) / 2, s_.BandY + 7, gen, kOrange, s_.BackColor);
}

void TFRABitmap::DrawGrid(TGraphCanvas& c) {
  // The border and every grid label are medium grey; the band's labels stay
  // in the font's silver.
  constexpr TColor kBorder = 0xA4A0A0;
  c.FrameRect(s_.PlotLeft - 1, s_.PlotTop - 1, s_.PlotRight + 3, s_.PlotBottom + 2, kBorder);
  const int h = c.FontHeight() / 2;
  // The difference view's levels are the live trace's less a reference's.
  const QString unit = s_.DifferenceShown() ? QString::fromUtf8("\u0394dB") : QString("dB");
  c.TextOut(std::max(2, s_.PlotLeft - c.TextWidth(unit) - 3), s_.PlotTop - h - 1, unit, kBorder, s_.BackColor);

  // Level lines.
  const long double span = static_cast<long double>(s_.LevelTop) - s_.LevelBottom;
  const long double e = std::log10(span / 100000) - 1;
  int v;
  bool everySecond = false;
  if (e >= 1) {
    v = 100;
    everySecond = true;
  } else {
    v = TruncInt(static_cast<double>(std::pow(10.0L, Frac(e) + 1)));
  }
  const int m = (v >= 11 && v <= 20) ? 2 : (v >= 21 && v <= 50) ? 5 : (v >= 51 && v <= 100) ? 10 : 1;
  const long double step = m * 100000.0L;
  const long double t = s_.LevelTop / step;
  const long double ft = Frac(t);
  const int top = TruncInt(static_cast<double>(t));
  const int count = TruncInt(static_cast<double>(span / step));
  const long double pix = step * s_.PixPerLevel;
  for (int k = 0; k <= count + 1; ++k) {
    const int y = s_.PlotTop + SatRound((k + ft) * pix);
    if (y > s_.PlotBottom - 1) break;
    if (y <= s_.PlotTop) continue;
    if (y >= s_.PlotTop + 2 * h && y <= s_.PlotBottom - h && (!everySecond || (k & 1))) {
      const QString label = QString::number((top - k) * m);
      c.TextOut(s_.PlotLeft - c.TextWidth(label) - 4, y - h, label, kBorder, s_.BackColor);
    }
    c.HLine(s_.PlotLeft, s_.PlotRight + 2, y, kGridLine);
  }

  // Frequency labels; the lines went in with the background.
  for (const TGridLabel& l : labels_) {
    const QString text = l.text.isEmpty() ? FreqLabel(l.exponent, l.i) : l.text;
    const int w = c.TextWidth(text);
    const int left = l.align < 0 ? l.x : l.align > 0 ? l.x - w : l.x - w / 2;
    c.TextOut(left, s_.PlotBottom + 3, text, kBorder, s_.BackColor);
  }
}

void TFRABitmap::FreqGrid() {
  // The decade and its fraction from one long double: a double of the start
  // rounds 5.99999999999999999 to 6 and would name 1 MHz "10M".
  const long double whole = std::floor(s_.ViewLogStart);
  const long double fs = s_.ViewLogStart - whole;
  const long double gap = 1 - Frac(s_.ViewLogStart + s_.ViewDecades);
  const int first = static_cast<int>(whole);
  const int decades = static_cast<int>(std::trunc(s_.ViewDecades));
  const long double fpix = s_.PlotWidth / s_.ViewDecades;
  lineX_.clear();
  labels_.clear();
  for (int d = 0; d <= decades + 1; ++d) {
    for (int i = 0; i <= 8; ++i) {
      const int x = s_.PlotLeft + SatRound((std::log10(i + 1.0L) + d - fs) * fpix);
      if (x > s_.PlotRight + 1) {
        if (i == 0 && RoundInt(static_cast<double>(gap * 30)) == 0)
          labels_.push_back({s_.PlotRight + 1, first + decades + 1, 0, {}});
        break;
      }
      if (x < s_.PlotLeft) {
        if (i == 0 && RoundInt(static_cast<double>(fs * 30)) == 0) labels_.push_back({s_.PlotLeft, first + d, 0, {}});
        continue;
      }
      if (x != s_.PlotLeft && x != s_.PlotRight + 1) lineX_.push_back(x);
      const int n = i + 1;
      if (i == 0 || decades == 0 || (decades < 4 && (n == 2 || n == 3 || n == 5 || n == 7)))
        labels_.push_back({x, first + d, i, {}});
    }
  }
  // A view with at most one grid label says nothing of its width: its start
  // and its width label it instead.
  if (labels_.size() < 2) {
    labels_.clear();
    const double lo = s_.Markers[kStartMarker].Freq, hi = s_.Markers[kStopMarker].Freq;
    labels_.push_back({s_.PlotLeft, 0, 0, Q(FreqToText(1, lo)).trimmed(), -1});
    labels_.push_back({s_.PlotRight + 1, 0, 0, "+" + Q(FreqToText(1, std::fabs(hi - lo))).trimmed(), 1});
  }
}

void TFRABitmap::DrawTraces(TGraphCanvas& c) {
  // Vertices in device pixels too, for the screen's picture.
  for (TTraceVertices& v : vertices_) v.SetPixelRatio(ratio_);
  for (TTraceVertices& v : referenceVertices_) v.SetPixelRatio(ratio_);
  differenceVertices_.SetPixelRatio(ratio_);
  if (s_.DifferenceShown()) {
    // The difference alone: the other traces' levels are of another axis.
    // Zoom fit fits what is drawn, so no difference leaves no extremes.
    s_.TraceMin = 0x7FFFFFFF;
    s_.TraceMax = -0x7FFFFFFF;
    const TChannel& d = s_.Difference;
    const int32_t cur = s_.Sweeping ? s_.CurPoint - static_cast<int32_t>(s_.DifferenceCache.first) : -1;
    if (!d.Visible || !differenceVertices_.Update(s_, d.Data.get(), d.StartFreq, d.StopFreq, true, cur, s_.ShiftOf(d)))
      return;
    DrawVertices(c, differenceVertices_, d.Color);
    return;
  }
  // Oldest first, so the newest lies on top; the overlay and the live trace over them.
  const TReferenceTraces& refs = s_.References;
  for (size_t i = 0; i < refs.Size(); ++i) {
    const TReferenceTrace& r = refs[i];
    const size_t n = LengthOf(r.Data);
    if (!r.Visible || n < 2) continue;
    TTraceVertices& v = referenceVertices_[i];
    if (v.Update(s_, r.Data.get(), PointFreq(r.Span, 0), PointFreq(r.Span, n - 1), false, -1,
                 s_.ShiftForOutput(r.OutputLevel)))
      DrawVertices(c, v, r.Color);
  }
  DrawTrace(c, 1);
  DrawTrace(c, 0);
  DrawFitCurve(c);
}

void TFRABitmap::DrawFitCurve(TGraphCanvas& c) {
  // Its points come with the Peak mark, a few hundred across the view, so
  // the cost is theirs whatever the zoom.
  const std::vector<TCurvePoint>& curve = s_.PeakMark.FitCurve;
  if (!s_.ShowFitCurve || curve.size() < 2 || !PeakMarkApplies(s_) || !(s_.ViewDecades > 0)) return;
  const long double span = static_cast<long double>(s_.LevelTop) - s_.LevelBottom;
  if (!(span > 0)) return;
  std::vector<TPixel> points;
  points.reserve(curve.size());
  for (const TCurvePoint& p : curve) {
    const long double pos = (std::log10(static_cast<long double>(p.freq)) - s_.ViewLogStart) / s_.ViewDecades;
    // In the reference shown, as the trace it was fitted to (the mark holds its shift).
    const long double level = std::clamp((s_.LevelTop - (p.level * 100000.0L - s_.PeakMark.Shift)) / span, -4.0L, 5.0L);
    points.push_back({s_.PosToX(std::clamp(pos, -4.0L, 5.0L)), s_.LevelFracToY(level)});
  }
  c.Polyline(points.data(), static_cast<int>(points.size()), kFitCurveColor, PlotClip());
}

void TFRABitmap::DrawTrace(TGraphCanvas& c, int ch) {
  const TChannel& chan = s_.Channels[ch];
  if (!chan.Visible || !chan.Data) return;
  TTraceVertices& v = vertices_[ch];
  if (!v.Update(s_, ch)) return;
  DrawVertices(c, v, chan.Color);
}

void TFRABitmap::DrawVertices(TGraphCanvas& c, const TTraceVertices& v, TColor color) {
  s_.TraceMin = v.Lo();
  s_.TraceMax = v.Hi();
  const TClipBox clip = PlotClip();
  c.Polyline(v.Points().data(), static_cast<int>(v.Points().size()), color, clip,
             v.Fine().empty() ? nullptr : v.Fine().data());
  // The point being measured, when its column lies in the plot.
  if (v.CurShown() && v.Cur() >= clip.left && v.Cur() <= clip.right)
    c.VLine(static_cast<int>(v.Cur()), clip.top, clip.bottom + 1, kOrange);
}

void TFRABitmap::DrawMarkers(TGraphCanvas& c) {
  for (int i = 2; i >= 0; --i) DrawMarkerGlyph(c, s_.Markers[i].Color, s_.PosToX(s_.Markers[i].Pos), s_.Height() - 22);
}

void TFRABitmap::DrawMarkerGlyph(TGraphCanvas& c, TColor color, int x, int y) {
  QPoint pts[8];
  for (int i = 0; i < 8; ++i) pts[i] = QPoint(x + kGlyph[i][0], y + kGlyph[i][1]);
  c.Polygon(pts, 8, color);
}

void TFRABitmap::DrawCursors(TGraphCanvas& c) {
  const int freqW = c.TextWidth("8.88888 Hz"), levelW = c.TextWidth("-8.888 dB");
  double f[2] = {0, 0}, l[2] = {0, 0};
  bool vertical = false, horizontal = false;
  for (int n = 3; n >= 0; --n) {
    const TGraphCursor& cur = s_.Cursors[n];
    if (!cur.Visible) continue;
    if (cur.Kind == 1) {
      DrawCursorLine(c, cur.Color, false, s_.PosToX(cur.Pos));
      f[n] = s_.CursorFreq(cur.Pos);
      c.TextOut(s_.PlotLeft + 28 + (freqW + 7) * (n + 3), 6, Q(FreqToText(1, f[n])), cur.Color, clNavy);
      vertical = true;
    } else {
      DrawCursorLine(c, cur.Color, true, s_.LevelFracToY(cur.Pos));
      l[n - 2] = s_.CursorLevel(cur.Pos);
      c.TextOut(s_.PlotLeft + 7 + (levelW + 7) * (n - 2), 6, Q(DbToText(l[n - 2])), cur.Color, clNavy);
      horizontal = true;
    }
  }
  if (vertical)
    c.TextOut(s_.PlotLeft + 63 + 5 * freqW, 6, "d = " + Q(FreqToText(1, std::fabs(f[1] - f[0]))), clAqua, clNavy);
  if (horizontal)
    c.TextOut(s_.PlotLeft + 21 + 2 * levelW, 6, "d =" + Q(DbToText(std::fabs(l[1] - l[0]))), clAqua, clNavy);
}

void TFRABitmap::DrawTraceReadouts(TGraphCanvas& c, int freqW) {
  // A second row just inside the plot: the live trace's level under each
  // vertical cursor's frequency, their difference under the frequency
  // difference, and the Peak line on the left (one row lower when it would
  // reach the levels) with its note below it. Drawn before the traces, markers and cursor lines,
  // which pass over it.
  const TCursorReadouts r = CursorReadouts(s_);
  const int y = s_.PlotTop + 2;
  const int levelsX = s_.PlotLeft + 28 + (freqW + 7) * 3;
  taken_.clear();
  bool levels = false;
  for (int n = 0; n < 2; ++n) {
    if (r.level[n].empty()) continue;
    c.TextOut(levelsX + (freqW + 7) * n, y, Q(r.level[n]), s_.Cursors[n].Color, clNavy);
    levels = true;
  }
  if (!r.levelDiff.empty()) c.TextOut(s_.PlotLeft + 63 + 5 * freqW, y, Q(r.levelDiff), clAqua, clNavy);
  if (levels || !r.levelDiff.empty()) taken_.push_back({levelsX, s_.PlotLeft + 70 + 6 * freqW, y});
  if (r.peak.empty()) return;
  // The fitted figures first, then the crossings' on the row below.
  const QString first = Q(r.peakFit.empty() ? r.peak : r.peakFit);
  const bool below = levels && s_.PlotLeft + 7 + c.TextWidth(first) + 7 > levelsX;
  int peakY = below ? y + c.FontHeight() : y;
  c.TextOut(s_.PlotLeft + 7, peakY, first, clAqua, clNavy);
  taken_.push_back({s_.PlotLeft + 7, s_.PlotLeft + 7 + c.TextWidth(first), peakY});
  if (!r.peakFit.empty()) {
    peakY += c.FontHeight();
    c.TextOut(s_.PlotLeft + 7, peakY, Q(r.peak), clAqua, clNavy);
    taken_.push_back({s_.PlotLeft + 7, s_.PlotLeft + 7 + c.TextWidth(Q(r.peak)), peakY});
  }
  // Why the figures cannot be trusted, on the rows below them, broken
  // between words where the plot is narrower than the note.
  const int width = s_.PlotRight - s_.PlotLeft - 14;
  int noteY = peakY;
  QString line;
  for (const QString& word : Q(r.peakNote).split(' ', Qt::SkipEmptyParts)) {
    const QString longer = line.isEmpty() ? word : line + ' ' + word;
    if (!line.isEmpty() && c.TextWidth(longer) > width) {
      noteY += c.FontHeight();
      c.TextOut(s_.PlotLeft + 7, noteY, line, clYellow, clNavy);
      taken_.push_back({s_.PlotLeft + 7, s_.PlotLeft + 7 + c.TextWidth(line), noteY});
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.isEmpty()) {
    c.TextOut(s_.PlotLeft + 7, noteY + c.FontHeight(), line, clYellow, clNavy);
    taken_.push_back({s_.PlotLeft + 7, s_.PlotLeft + 7 + c.TextWidth(line), noteY + c.FontHeight()});
  }
}

void TFRABitmap::DrawCursorLine(TGraphCanvas& c, TColor color, bool horizontal, int coordinate) {
  if (horizontal) {
    c.HLine(s_.PlotLeft, s_.PlotRight + 2, coordinate, color, TGraphCanvas::Mode::Or, true);
  } else {
    c.VLine(coordinate, s_.PlotTop, s_.PlotBottom + 1, color, TGraphCanvas::Mode::Or, true);
  }
}

}  // namespace selvane
