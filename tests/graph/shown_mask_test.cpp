// SPDX-License-Identifier: GPL-3.0-or-later
// A mask beside the graph: the trace compared in the mask's own reference
// whatever the graph shows, the mask drawn shifted into the shown one, and
// no verdict where the live trace's output level is not known.
#include <gtest/gtest.h>

#include "graph/fra_screen.h"
#include "graph/shown_mask.h"
#include "graph/trace_points.h"
#include "values/scales.h"

namespace selvane {
namespace {

// A live trace flat at `db` (dB re 1 V) over 1 .. 10 kHz, measured at an
// output of `outDbv`, and a mask of +/-1 dB around `maskDb` in `header`'s
// reference.
struct Bench {
  TFRAScreen s;
  Bench(double db, double outDbv, double maskDb, const std::string& header) {
    TChannel& live = s.Channels[0];
    live.Data = NewChBuffer(21, RoundInt(db * 100000));
    SetSpan(live, {FreqToPos(1000), FreqToPos(10000), 21, 0, true}, 21);
    live.Visible = true;
    live.OutputLevel = RoundInt(outDbv * 100000);
    const std::string up = std::to_string(maskDb + 1), low = std::to_string(maskDb - 1);
    s.Mask.mask = std::make_shared<TLimitMask>(ParseLimitMask(header + "\n900," + up + "," + low + "\n11000," + up +
                                                              "," + low + "\n"));
  }
};

TEST(ShownMask, TheTraceIsJudgedInTheMasksOwnReference) {
  // -6 dB re 1 V at an output of -6 dBV is 0 dB re output.
  struct Case {
    const char* header;
    double maskDb;
    TLevelReference shown;
    bool pass;
    double drawShift;  // dB the limits move to be drawn in the shown reference
  };
  const Case cases[] = {
      {"f,Upper (dB re output),Lower (dB re output)", 0, TLevelReference::ReOneVolt, true, -6},
      {"f,Upper (dB re output),Lower (dB re output)", 0, TLevelReference::ReOutput, true, 0},
      {"f,Upper (dB re output),Lower (dB re output)", -6, TLevelReference::ReOneVolt, false, -6},
      {"f,Upper (dB re 1 V),Lower (dB re 1 V)", -6, TLevelReference::ReOutput, true, 6},
      {"f,Upper (dB re 1 V),Lower (dB re 1 V)", 0, TLevelReference::ReOutput, false, 6},
      // Naming none, the limits are read in the reference shown.
      {"f,Upper (dB),Lower (dB)", -6, TLevelReference::ReOneVolt, true, 0},
      {"f,Upper (dB),Lower (dB)", -6, TLevelReference::ReOutput, false, 0},
      {"f,Upper (dB),Lower (dB)", 0, TLevelReference::ReOutput, true, 0},
  };
  for (const Case& c : cases) {
    Bench b(-6, -6, c.maskDb, c.header);
    ASSERT_EQ(b.s.Mask.mask->error, "");
    b.s.Reference = c.shown;
    UpdateMaskVerdict(b.s, 0);
    const std::string what = std::string(c.header) + " at " + std::to_string(c.maskDb);
    EXPECT_EQ(b.s.Mask.pass, c.pass) << what << ": " << b.s.Mask.verdict;
    EXPECT_EQ(b.s.Mask.fail, !c.pass) << what;
    EXPECT_EQ(b.s.Mask.verdict.substr(0, 4), c.pass ? "PASS" : "FAIL") << what;
    EXPECT_NEAR(*MaskDrawShiftDb(b.s), c.drawShift, 1e-9) << what;
    // The line names the limits' reference where the axis shows another.
    const bool other = c.drawShift != 0;
    const std::string named = std::string(", limits in ") +
                              (c.shown == TLevelReference::ReOutput ? "dB re 1 V" : "dB re output");
    EXPECT_EQ(b.s.Mask.verdict.size() > named.size() &&
                  b.s.Mask.verdict.compare(b.s.Mask.verdict.size() - named.size(), named.size(), named) == 0,
              other)
        << what << ": " << b.s.Mask.verdict;
  }
}

TEST(ShownMask, AnUnknownOutputLevelGivesNoVerdictAcrossReferences) {
  Bench b(-6, 0, 0, "f,Upper (dB re output),Lower (dB re output)");
  b.s.Channels[0].OutputLevel = kEmptyPoint;
  b.s.Mask.verdict = "PASS, from before";
  UpdateMaskVerdict(b.s, 0);
  EXPECT_EQ(b.s.Mask.verdict, "");
  EXPECT_FALSE(MaskDrawShiftDb(b.s));
  EXPECT_TRUE(LiveMaskPoints(b.s).empty());
  // A mask in the reference shown needs no output level.
  b.s.Reference = TLevelReference::ReOutput;
  EXPECT_EQ(*MaskDrawShiftDb(b.s), 0);
}

TEST(ShownMask, OnlyTheMeasuredPointsAreJudged) {
  Bench b(0, 0, 0, "f,Upper,Lower");
  for (size_t j = 15; j < 21; ++j) b.s.Channels[0].Data->Set(j, kEmptyPoint);
  b.s.Channels[0].Data->Set(16, 9000000);  // beyond the first empty point: not yet measured
  const std::vector<TMaskPoint> pts = LiveMaskPoints(b.s);
  ASSERT_EQ(pts.size(), 15u);
  EXPECT_EQ(pts[3].freq, PointFreq(SpanOf(b.s.Channels[0]), 3));
  UpdateMaskVerdict(b.s, 0);
  EXPECT_TRUE(b.s.Mask.pass) << b.s.Mask.verdict;
  EXPECT_NE(b.s.Mask.verdict.find("15 of 15 points checked"), std::string::npos) << b.s.Mask.verdict;
}

}  // namespace
}  // namespace selvane
