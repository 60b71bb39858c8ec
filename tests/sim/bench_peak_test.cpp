// Peak and the cursor levels on a real sweep of the virtual bench through a
// series RLC band-pass, against the circuit's exact half-power points. The
// measured trace itself reads up to 0.5 dB high on the skirts here (the
// level chain during a 10 s sweep), which moves its crossings by up to about
// half a point spacing; the tenth-of-a-spacing check of the search itself is
// on exact traces in tests/graph/peak_finder_test.cpp.
#include <cmath>

#include <gtest/gtest.h>

#include "graph/cursor_readouts.h"
#include "graph/peak_finder.h"
#include "sim/bench_fixture.h"

namespace selvane::sim {
namespace {

TEST(BenchPeak, RlcBandPassHalfPowerPointsWithinAPointSpacing) {
  struct Case {
    double f0, q;
  };
  for (const Case c : {Case{10000, 2}, Case{2000, 5}, Case{300000, 1}}) {
    TBenchFixture f;
    f.bench.SetDevice(MakeRlcBandPass(c.f0, c.q));
    f.PlugBoth();
    ASSERT_TRUE(f.engine.SelgenPresent && f.engine.SelmetPresent);
    f.Press(f.form.SingleSweepBtn);
    f.Press(f.form.RunBtn);
    for (int i = 0; i < 400 && f.form.RunBtn.IsDown(); ++i) f.Tick();
    ASSERT_FALSE(f.form.RunBtn.IsDown());
    ASSERT_TRUE(f.form.PeakBtn.Enabled);
    f.Press(f.form.PeakBtn);

    TFRAScreen& s = f.screen;
    s.ComputeLayout();
    const TChannel& live = s.Channels[0];
    const size_t n = LengthOf(live.Data);
    const double spacing = std::log(live.StopFreq / live.StartFreq) / static_cast<double>(n - 1);
    const double lo = c.f0 * (std::sqrt(1 + 1 / (4 * c.q * c.q)) - 1 / (2 * c.q));
    const double hi = c.f0 * (std::sqrt(1 + 1 / (4 * c.q * c.q)) + 1 / (2 * c.q));
    const double curLo = s.CursorFreq(s.Cursors[0].Pos), curHi = s.CursorFreq(s.Cursors[1].Pos);
    EXPECT_LT(std::fabs(std::log(curLo / lo)) / spacing, 1) << c.f0 << ": " << curLo << " vs " << lo;
    EXPECT_LT(std::fabs(std::log(curHi / hi)) / spacing, 1) << c.f0 << ": " << curHi << " vs " << hi;
    const TPeakResult r = FindPeak(*live.Data, SpanOf(live));
    ASSERT_TRUE(r.q);
    EXPECT_EQ(CursorReadouts(s).peak, PeakText(r));
    // The level readouts at the two cursors: half power below the peak, alike.
    const std::string l0 = CursorReadouts(s).level[0], l1 = CursorReadouts(s).level[1];
    EXPECT_EQ(l0, l1) << c.f0;
    EXPECT_EQ(CursorReadouts(s).levelDiff, "d = 0 dB") << c.f0;
  }
}

}  // namespace
}  // namespace selvane::sim
