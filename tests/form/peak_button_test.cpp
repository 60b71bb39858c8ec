// SPDX-License-Identifier: GPL-3.0-or-later
// "Peak" on the main form with Run up: where it puts the cursors, the view
// and the level range for traces of known shapes, and when its line goes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "fit/fit_text.h"
#include "fit/resonance_fit.h"
#include "graph/cursor_readouts.h"
#include "graph/peak_finder.h"
#include "graph/peak_text.h"
#include "graph/trace_points.h"
#include "support/form_fixture.h"
#include "support/trace_span.h"
#include "values/scales.h"

namespace selvane {
namespace {

// Series RLC band-pass, output across R, in dB.
double RlcDb(double f, double f0, double q) {
  const double x = f / f0 - f0 / f;
  return -10 * std::log10(1 + q * q * x * x);
}

class PeakButtonTest : public ::testing::Test {
 protected:
  // A complete live trace of `n` points over start .. stop Hz, as a finished
  // sweep leaves it, with the view set to viewStart .. viewStop Hz.
  void Trace(const std::function<double(double)>& db, double start, double stop, size_t n, double viewStart,
             double viewStop) {
    TChBuffer t = NewChBuffer(n, 0);
    const TTraceSpan span = test::SpanHz(start, stop, n);
    for (size_t j = 0; j < n; ++j) t->Set(j, RoundInt(db(PointFreq(span, j)) * 100000));
    f.engine.TraceBuf = t;
    TChannel& live = s.Channels[0];
    live.Data = t;
    live.Visible = true;
    SetSpan(live, span, n);
    s.SetMarkerFreq(2, viewStop);
    s.SetMarkerFreq(1, viewStart);
    f.form.PeakBtn.Enabled = true;
  }

  test::TFormFixture f;
  TFRAScreen& s = f.screen;
};

TEST_F(PeakButtonTest, CursorsStandOnTheCrossingsOrTheTracesEndsInsideTheViewAndRange) {
  const double start = 10, stop = 15000000;
  auto bandPass = [](double fr) { return RlcDb(fr, 10000, 2); };
  auto lowPass = [](double fr) { return -10 * std::log10(1 + (fr / 1000) * (fr / 1000)); };
  auto highPass = [](double fr) { return -10 * std::log10(1 + (1000 / fr) * (1000 / fr)); };
  struct Case {
    const char* name;
    std::function<double(double)> db;
    double viewStart, viewStop;
    bool locked;
    bool viewChanges;
    bool levelsFitted = false;  // Zoom fit on the trace before Peak
  };
  const Case cases[] = {
      {"band-pass, full view", bandPass, start, stop, false, false},
      {"band-pass, view inside the band", bandPass, 9857.9, 10030.3, false, true},
      {"band-pass, view beside the band", bandPass, 100, 1000, false, true},
      {"low-pass: cursor 0 on the start", lowPass, start, stop, false, false},
      {"low-pass, view away from the start", lowPass, 500, 2000, false, true},
      {"high-pass: cursor 1 on the stop", highPass, start, stop, false, false},
      {"a ripple under 3 dB", [](double fr) { return 1.45 * std::sin(std::log(fr)); }, start, stop, false, false},
      {"a ripple under 3 dB, levels fitted", [](double fr) { return 1.45 * std::sin(std::log(fr)); }, start, stop,
       false, false, true},
      {"band-pass, locked view inside the band", bandPass, 9857.9, 10030.3, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trace(c.db, start, stop, 201, c.viewStart, c.viewStop);
    if (c.locked != f.form.RLockBtn.IsDown()) f.Press(f.form.RLockBtn);
    f.engine.TraceInvalid = false;
    s.ZoomLevelAll();
    if (c.levelsFitted) {
      const TPeakResult before = FindPeak(*s.Channels[0].Data, SpanOf(s.Channels[0]));
      s.FitLevelRange(before.minLevel, before.maxLevel);
    }
    const double viewStart = s.Markers[1].Pos, viewStop = s.Markers[2].Pos;
    f.Press(f.form.PeakBtn);
    EXPECT_FALSE(f.form.PeakBtn.IsDown());  // with Run up it does not stay down
    s.ComputeLayout();
    const TPeakResult r = FindPeak(*s.Channels[0].Data, SpanOf(s.Channels[0]));
    const double lowF = r.lowFreq.value_or(s.Channels[0].StartFreq),
                 highF = r.highFreq.value_or(s.Channels[0].StopFreq);
    EXPECT_EQ(s.Markers[1].Pos != viewStart || s.Markers[2].Pos != viewStop, c.viewChanges);
    EXPECT_EQ(f.engine.TraceInvalid.load(), c.viewChanges);  // the range no longer matches the trace
    const TCursorReadouts readouts = CursorReadouts(s);
    if (c.locked) {
      // The view cannot follow: its cursors on the edges, and the line says so.
      EXPECT_EQ(s.Cursors[0].Pos, 0);
      EXPECT_EQ(s.Cursors[1].Pos, 1);
      EXPECT_NE(readouts.peakNote.find("outside the view"), std::string::npos) << readouts.peakNote;
    } else {
      // Each vertical cursor reads the frequency the line states (a trace's
      // end point may lie up to half a generator step beyond the view's end).
      const double halfStep = ClockHz() / TuningScale / 2;
      EXPECT_NEAR(s.CursorFreq(s.Cursors[0].Pos), lowF, halfStep);
      EXPECT_NEAR(s.CursorFreq(s.Cursors[1].Pos), highF, halfStep);
      EXPECT_GE(s.Cursors[0].Pos, 0);
      EXPECT_LE(s.Cursors[1].Pos, 1);
      EXPECT_EQ(readouts.peakNote.find("outside the view"), std::string::npos) << readouts.peakNote;
    }
    if (r.lowFreq && r.highFreq && !c.locked) {
      // Both crossings inside the view, not on its edges.
      EXPECT_GT(s.Cursors[0].Pos, 0.01);
      EXPECT_LT(s.Cursors[1].Pos, 0.99);
    }
    // The level cursors on the maximum and half power below it, inside the range.
    EXPECT_NEAR(s.CursorLevel(s.Cursors[2].Pos), r.maxLevel / 100000.0, 1e-9);
    EXPECT_NEAR(s.CursorLevel(s.Cursors[3].Pos), r.maxLevel / 100000.0 - 3.0103, 1e-9);
    EXPECT_GT(s.Cursors[2].Pos, 0);
    EXPECT_LT(s.Cursors[3].Pos, 1);
    EXPECT_EQ(readouts.peak,
              PeakLines(r, FitResonance(*s.Channels[0].Data, SpanOf(s.Channels[0]), MeterSeenOf(s.Channels[0]))).text);
  }
}

// With the fitted curve shown: the level range holds its top, which lies
// above the trace's where no point falls on f0, and the curve runs only
// over the points it was fitted to.
TEST_F(PeakButtonTest, TheFittedCurveKeepsItsTopInRangeAndStaysOnItsPoints) {
  struct Case {
    const char* name;
    double q, start, stop;
    size_t n;
  };
  for (const Case c : {Case{"a narrow sweep", 30, 9000, 11000, 21}, Case{"the whole range", 5, 10, 15e6, 201}}) {
    SCOPED_TRACE(c.name);
    Trace([&](double fr) { return RlcDb(fr, 10000, c.q); }, c.start, c.stop, c.n, c.start, c.stop);
    s.ShowFitCurve = true;
    s.LevelTop = -100000;  // a zoom below the top
    s.LevelBottom = -200000;
    f.form.PeakBtn.Down = true;
    f.form.PeakBtnClick();
    const TChannel& live = s.Channels[0];
    const TResonanceFit fit = FitResonance(*live.Data, SpanOf(live), MeterSeenOf(live));
    ASSERT_TRUE(fit.ok) << fit.why;
    EXPECT_GE(s.LevelTop, std::lround(fit.topDb * 100000));
    const std::vector<TCurvePoint>& curve = s.PeakMark.FitCurve;
    ASSERT_FALSE(curve.empty());
    EXPECT_GE(curve.front().freq, PointFreq(SpanOf(live), fit.firstPoint) * (1 - 1e-12));
    EXPECT_LE(curve.back().freq, PointFreq(SpanOf(live), fit.firstPoint + fit.points - 1) * (1 + 1e-12));
  }
}

TEST_F(PeakButtonTest, TheLineGoesWhenEitherRangeMarkerIsDraggedWithRunUp) {
  for (int marker : {1, 2}) {
    SCOPED_TRACE(marker);
    Trace([](double fr) { return RlcDb(fr, 10000, 2); }, 10, 15000000, 201, 10, 15000000);
    f.Press(f.form.PeakBtn);
    s.ComputeLayout();
    ASSERT_NE(CursorReadouts(s).peak, "");
    const int x = s.PosToX(s.Markers[marker].Pos), y = s.Height() - 28;
    f.form.GraphMouseDown(true, x, y);
    ASSERT_EQ(f.form.DragMarker, marker);
    f.form.GraphMouseMove(marker == 1 ? x + 30 : x - 30, y);
    f.form.GraphMouseUp();
    f.Tick();
    EXPECT_EQ(CursorReadouts(s).peak, "");
  }
}

}  // namespace
}  // namespace selvane
