#include "engine/baseline.h"

#include <gtest/gtest.h>

#include "support/form_fixture.h"

namespace selvane {
namespace {

TChArray Values(std::initializer_list<int32_t> v) {
  TChArray a(v.size(), 0);
  size_t i = 0;
  for (int32_t x : v) a.Set(i++, x);
  return a;
}

TEST(BaselineOf, Cases) {
  struct Case { const char* name; TChArray values; int32_t want; };
  const Case cases[] = {
      {"worked example, tie rounds to even", Values({0, 5000, 15000}), 2500},
      {"all within 0.05 dB: the rounded mean", Values({-1000000, -999000, -998000, -996000}), -998250},
      {"a span of 119.9 dB", Values({0, -11990000}), 0},
      {"just under 119.9 dB: two lone bins", Values({0, -11989999}), -5995000},
      {"empty", TChArray(0, 0), 0},
      {"one dominant level", Values({-300000, -300000, -300000, -300010, 500000}), -300002},
      // The bin index is rounded: 0.6 of a bin goes up, 0.4 stays, 2.5 goes to the even bin.
      {"a bin fraction above one half goes up", Values({0, 6000, 6000, 20000}), 6000},
      {"a bin fraction below one half stays", Values({0, 0, 4000, 4000, 4000, 20000}), 2400},
      {"a tie at 2.5 goes to the even bin", Values({0, 25000, 25000, 30000, 30000, 30000}), 30000},
  };
  for (const Case& c : cases) EXPECT_EQ(BaselineOf(c.values), c.want) << c.name;
}

class TraceToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.Press(f.form.RunBtn);
    f.Tick(250);  // one complete Auto sweep
    ASSERT_TRUE(f.form.CompSetBtn.Enabled);
    f.Press(f.form.RunBtn);
  }
  std::vector<int32_t> Trace() const {
    std::vector<int32_t> t;
    for (size_t i = 0; i < LengthOf(f.engine.TraceBuf); ++i) t.push_back(f.engine.TraceBuf->Get(i));
    return t;
  }
  test::TFormFixture f;
};

TEST_F(TraceToolsTest, CompensationSetFlattensAndOnRestoresExactly) {
  const std::vector<int32_t> raw = Trace();
  f.Press(f.form.CompSetBtn);
  const std::vector<int32_t> flat = Trace();
  for (int32_t v : flat) EXPECT_EQ(v, flat[0]);
  EXPECT_TRUE(f.form.CompOnBtn.IsDown());
  EXPECT_TRUE(f.form.CompOnBtn.Enabled);
  EXPECT_EQ(f.form.CompOnBtn.FontColor, clFuchsia);
  EXPECT_FALSE(f.engine.TraceInvalid);
  f.Press(f.form.CompOnBtn);  // off: the raw trace again
  EXPECT_EQ(Trace(), raw);
  EXPECT_EQ(f.form.CompOnBtn.FontColor, clPurple);
  f.Press(f.form.CompOnBtn);
  EXPECT_EQ(Trace(), flat);
  f.Press(f.form.CompOnBtn);
  EXPECT_EQ(Trace(), raw);
}

TEST_F(TraceToolsTest, CompensatedSweepMeasuresTheBaseline) {
  f.Press(f.form.CompSetBtn);
  const int32_t b = f.engine.TraceBuf->Get(0);
  f.Press(f.form.RunBtn);  // the same range: the compensation stays
  f.Tick(250);
  for (int32_t v : Trace()) EXPECT_NEAR(v, b, 1) << "every point compensated to the baseline";
}

TEST_F(TraceToolsTest, SetAfterARangeChangeWithRunUpKeepsTheCompensationForTheNextRun) {
  const std::vector<int32_t> raw = Trace();
  f.dialogs.inputs.push_back("100");
  f.form.FSetBtnClick(1);  // Run up: the trace is marked for the next run
  ASSERT_TRUE(f.engine.TraceInvalid);
  ASSERT_TRUE(f.form.CompSetBtn.Enabled);
  f.Press(f.form.CompSetBtn);
  const int32_t b = f.engine.TraceBuf->Get(0);
  f.Press(f.form.RunBtn);
  EXPECT_TRUE(f.form.CompOnBtn.IsDown());
  EXPECT_TRUE(f.form.CompOnBtn.Enabled);
  for (size_t i = 0; i < raw.size(); ++i) ASSERT_EQ(f.engine.CompBuf->Get(i), raw[i] - b) << i;
}

TEST_F(TraceToolsTest, OverlayCopiesAndInvalidationKeepsItVisible) {
  f.Press(f.form.OvrSetBtn);
  TChannel& overlay = f.screen.Channels[1];
  EXPECT_TRUE(overlay.Visible);
  EXPECT_TRUE(f.form.OvrOnBtn.IsDown());
  EXPECT_NE(overlay.Data, f.engine.TraceBuf);
  EXPECT_EQ(overlay.Data, f.engine.OverlayBuf);
  EXPECT_EQ(overlay.StartFreq.load(), f.screen.Channels[0].StartFreq.load());
  for (size_t i = 0; i < overlay.Data->Size(); ++i) EXPECT_EQ(overlay.Data->Get(i), f.engine.TraceBuf->Get(i));

  f.form.InvalidateTraceTools();
  EXPECT_TRUE(overlay.Visible);
  EXPECT_TRUE(f.form.OvrOnBtn.Enabled);
  EXPECT_FALSE(f.form.OvrSetBtn.Enabled);
  EXPECT_FALSE(f.form.CompSetBtn.Enabled);
  EXPECT_FALSE(f.form.CompOnBtn.Enabled);
  EXPECT_FALSE(f.form.ZoomFitBtn.Enabled);
  f.Press(f.form.OvrOnBtn);
  EXPECT_FALSE(overlay.Visible);
}

}  // namespace
}  // namespace selvane
