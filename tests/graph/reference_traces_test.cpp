// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/reference_traces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "graph/difference_trace.h"
#include "graph/fra_screen.h"
#include "graph/trace_points.h"
#include "support/trace_span.h"

namespace selvane {
namespace {

using test::Buffer;

TReferenceTrace Ref(const std::string& name, int32_t level, size_t n = 3) {
  TChBuffer b = NewChBuffer(n, level);
  return {name, kAutoColor, true, b, test::SpanHz(100, 10000, n)};
}

// WCAG's relative luminance of a 0x00BBGGRR colour.
double Luminance(TColor c) {
  auto lin = [](unsigned v) {
    const double x = v / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c & 0xFF) + 0.7152 * lin((c >> 8) & 0xFF) + 0.0722 * lin((c >> 16) & 0xFF);
}

double Distance(TColor a, TColor b) {
  double d = 0;
  for (int shift : {0, 8, 16}) {
    const double x = static_cast<double>((a >> shift) & 0xFF) - static_cast<double>((b >> shift) & 0xFF);
    d += x * x;
  }
  return std::sqrt(d);
}

TEST(ReferencePalette, LegibleOnTheGraphAndApartFromEveryOtherColourOnIt) {
  // The live trace, overlay, cursors, current point, markers and grid lines.
  const TColor taken[] = {clAqua, clFuchsia, clLime, clYellow, 0x0040D0, 0x2700FF, 0xC0C000, 0x707070};
  const auto& palette = TReferenceTraces::Palette();
  for (size_t i = 0; i < palette.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE((Luminance(palette[i]) + 0.05) / (Luminance(clNavy) + 0.05), 4.5);
    for (TColor t : taken) EXPECT_GE(Distance(palette[i], t), 75) << std::hex << t;
    for (size_t j = 0; j < i; ++j) EXPECT_GE(Distance(palette[i], palette[j]), 75) << j;
  }
}

TEST(ReferenceTraces, EachGetsItsOwnColourAndName) {
  TReferenceTraces refs;
  for (int i = 0; i < 3; ++i) refs.Add(Ref("12:00:00", i * 100000));
  EXPECT_EQ(refs[0].Name, "12:00:00");
  EXPECT_EQ(refs[1].Name, "12:00:00 (2)");
  EXPECT_EQ(refs[2].Name, "12:00:00 (3)");
  EXPECT_EQ(refs[0].Color, TReferenceTraces::Palette()[0]);
  EXPECT_EQ(refs[2].Color, TReferenceTraces::Palette()[2]);
  // A colour given is kept (a stored one coming back); a removed
  // reference's colour goes to the next one.
  refs.Remove(1);
  TReferenceTrace own = Ref("own", -500000);
  own.Color = 0x123456;
  refs.Add(own);
  refs.Add(Ref("next", -600000));
  EXPECT_EQ(refs[2].Color, 0x123456u);
  EXPECT_EQ(refs[3].Color, TReferenceTraces::Palette()[1]);
}

TEST(ReferenceTraces, TheSameTraceTwiceIsHeldOnceAndShownAgain) {
  TReferenceTraces refs;
  refs.Add(Ref("a", 0));
  refs.SetVisible(0, false);
  EXPECT_EQ(refs.Add(Ref("b", 0)), 0u);
  EXPECT_EQ(refs.Size(), 1u);
  EXPECT_TRUE(refs[0].Visible);
  EXPECT_EQ(refs[0].Name, "a");
  TReferenceTrace other = Ref("c", 0);
  other.Span = test::SpanHz(100, 20000, 3);  // the same levels at other frequencies
  EXPECT_EQ(refs.Add(other), 1u);
}

TEST(ReferenceTraces, ANinthTakesTheOldestsPlaceButNotTheDifferencesReference) {
  TReferenceTraces refs;
  for (int i = 0; i < 8; ++i) refs.Add(Ref("r" + std::to_string(i), i * 100000));
  refs.SetDifference(0);
  EXPECT_EQ(refs.Add(Ref("r8", 800000)), 7u);
  ASSERT_EQ(refs.Size(), 8u);
  EXPECT_EQ(refs[0].Name, "r0");  // kept: the difference view subtracts it
  EXPECT_EQ(refs[1].Name, "r2");
  EXPECT_EQ(refs[7].Name, "r8");
  EXPECT_EQ(refs[7].Color, TReferenceTraces::Palette()[1]);  // r1's, free again
  EXPECT_EQ(refs.Difference(), 0u);
  refs.SetDifference(std::nullopt);
  refs.Add(Ref("r9", 900000));
  EXPECT_EQ(refs[0].Name, "r2");
  std::set<TColor> colors;
  for (const TReferenceTrace& r : refs.Items()) colors.insert(r.Color);
  EXPECT_EQ(colors.size(), 8u);
}

TEST(ReferenceTraces, RemovingKeepsTheDifferenceOnItsReference) {
  TReferenceTraces refs;
  for (int i = 0; i < 4; ++i) refs.Add(Ref("r" + std::to_string(i), i * 100000));
  refs.SetDifference(2);
  refs.Remove(0);
  EXPECT_EQ(refs.Difference(), 1u);
  refs.Remove(3);  // out of range: nothing
  EXPECT_EQ(refs.Size(), 3u);
  refs.Remove(1);
  EXPECT_EQ(refs.Difference(), std::nullopt);
  refs.SetDifference(5);
  EXPECT_EQ(refs.Difference(), std::nullopt);
}

// The live trace 100 Hz .. 10 kHz in 5 points (a quarter decade apart).
class DifferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TChannel& live = s.Channels[0];
    live.Data = Buffer({100000, 200000, 300000, 400000, 500000});
    live.Visible = true;
    test::SetSpanHz(live, 100, 10000);
  }
  std::vector<int32_t> Diff() {
    UpdateDifference(s);
    std::vector<int32_t> v;
    for (size_t i = 0; i < LengthOf(s.Difference.Data); ++i) v.push_back(s.Difference.Data->Get(i));
    return v;
  }
  void Reference(TReferenceTrace r) { s.References.SetDifference(s.References.Add(std::move(r))); }
  TFRAScreen s;
};

TEST_F(DifferenceTest, SameSweepPointByPoint) {
  TReferenceTrace r = Ref("r", 0, 5);
  r.Data = Buffer({0, 50000, kEmptyPoint, 100000, 100000});
  r.Span = SpanOf(s.Channels[0]);
  Reference(r);
  EXPECT_EQ(Diff(), (std::vector<int32_t>{100000, 150000, kEmptyPoint, 300000, 400000}));
  EXPECT_EQ(s.Difference.StartFreq.load(), s.Channels[0].StartFreq.load());
  EXPECT_EQ(&s.ReadTrace(), &s.Difference);
}

// Live less a reference is no output of the meter's path, though the live
// trace is: Peak takes no one-sided bounds and the fit no meter model for it.
TEST_F(DifferenceTest, IsNotMeasuredThroughTheMeter) {
  TTraceSpan measured = SpanOf(s.Channels[0]);
  measured.throughMeter = true;
  SetSpan(s.Channels[0], measured, 5);
  TReferenceTrace r = Ref("r", 0, 5);
  r.Span = measured;
  Reference(r);
  ASSERT_EQ(Diff().size(), 5u);
  EXPECT_TRUE(SpanOf(s.Channels[0]).throughMeter);
  EXPECT_FALSE(SpanOf(s.Difference).throughMeter);
}

TEST_F(DifferenceTest, OtherFrequenciesOnlyInsideTheReferencesRange) {
  // 300 Hz .. 3 kHz: covers the live points at 316 Hz, 1 kHz and 3.16 kHz
  // only in part (3.16 kHz lies beyond it).
  TReferenceTrace r = Ref("r", 0, 2);
  r.Data = Buffer({0, 1000000});
  r.Span = test::SpanHz(300, 3000, 2);
  Reference(r);
  const std::vector<int32_t> d = Diff();
  ASSERT_EQ(d.size(), 2u);  // 316 Hz and 1 kHz: nothing at the live trace's other points
  const double f0 = s.Difference.StartFreq, f1 = s.Difference.StopFreq;
  EXPECT_NEAR(f0, 316.2, 0.2);
  EXPECT_NEAR(f1, 1000, 0.2);
  // Straight between the reference's ends (the generator's frequencies) on
  // the log-frequency axis.
  const double r0 = PointFreq(r.Span, 0), r1 = PointFreq(r.Span, 1);
  auto at = [&](double f) { return 1000000 * std::log10(f / r0) / std::log10(r1 / r0); };
  EXPECT_NEAR(d[0], 200000 - at(f0), 1);
  EXPECT_NEAR(d[1], 300000 - at(f1), 1);
}

TEST_F(DifferenceTest, FollowsTheSweepInPlaceAndEndsWithTheView) {
  TReferenceTrace r = Ref("r", 100000, 5);
  r.Span = SpanOf(s.Channels[0]);
  Reference(r);
  Diff();
  const TChArray* before = s.Difference.Data.get();
  s.Channels[0].Data->Set(4, kEmptyPoint);  // a new sweep under way
  s.Channels[0].Data->Set(0, 700000);
  EXPECT_EQ(Diff(), (std::vector<int32_t>{600000, 100000, 200000, 300000, kEmptyPoint}));
  EXPECT_EQ(s.Difference.Data.get(), before);  // Peak follows the same trace
  // A reference that covers less than two live points gives no difference.
  TReferenceTrace narrow = Ref("n", 0, 2);
  narrow.Span = test::SpanHz(900, 1100, 2);
  Reference(narrow);
  EXPECT_TRUE(Diff().empty());
  s.References.SetDifference(std::nullopt);
  EXPECT_TRUE(Diff().empty());
  EXPECT_EQ(&s.ReadTrace(), &s.Channels[0]);
}

}  // namespace
}  // namespace selvane
