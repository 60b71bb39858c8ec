// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/fit_text.h"

#include <string>

#include <gtest/gtest.h>

namespace selvane {
namespace {

// Pins the wording of the results shown for a resonance: the rounded uncertainty, the line of
// fitted figures, and the fit, crossings and note lines that PeakLines builds from both sources.
// The inputs are filled in by hand, so no sweep or fit runs here. Errors go in as fractions and
// come out as percent: 0.0025 is 0.25 % and reads 0.3 %.
TEST(FitText, UncertaintyIsOneDigitRoundedUp) {
  struct Case {
    double relative;
    // The plus-minus sign is two UTF-8 bytes in a literal of its own: a hex escape takes in every
    // hex digit after it, so \xB1 joined to 0.02 would be read as \xB10.
    const char* text;
  };
  // An exact digit stays, 0.0001 being 0.01 %, while 3.01 % goes up to 4 % and 0.0999 % carries
  // over to 0.1 %.
  for (const Case c : {Case{0.00017,
                            "\xC2\xB1"
                            "0.02 %"},
                       Case{0.0025,
                            "\xC2\xB1"
                            "0.3 %"},
                       Case{0.0001,
                            "\xC2\xB1"
                            "0.01 %"},
                       Case{0.19,
                            "\xC2\xB1"
                            "20 %"},
                       Case{0.0301,
                            "\xC2\xB1"
                            "4 %"},
                       Case{0.000999,
                            "\xC2\xB1"
                            "0.1 %"}})
    EXPECT_EQ(UncertaintyText(c.relative), c.text) << c.relative;
}

TEST(FitText, FiguresCarryTheDigitsTheirUncertaintyAllows) {
  TResonanceFit fit;
  fit.ok = true;
  fit.f0 = 10003.21;
  fit.f0Error = 0.00017;  // 1.7 Hz
  fit.bandwidth = 2001.2;
  fit.bandwidthError = 0.0025;  // 5 Hz
  fit.q = 4.99865;
  fit.qError = 0.0025;  // 0.0125
  // 0.02 % of 10003.21 Hz is 2 Hz, the third decimal in KHz; 0.3 % of 4.99865 is 0.015, so Q gets
  // two decimals.
  EXPECT_EQ(FitText(fit),
            "Fit: f0 = 10.003 KHz \xC2\xB1"
            "0.02 %  BW = 2.001 KHz \xC2\xB1"
            "0.3 %  Q = 5.00 \xC2\xB1"
            "0.3 %");
  // The digits follow the uncertainty shown: 0.0082 unrounded, but
  // "±0.2 %" of 4.996 is 0.01, so two decimals, not three.
  fit.q = 4.996;
  fit.qError = 0.0082 / 4.996;
  EXPECT_NE(FitText(fit).find("Q = 5.00 \xC2\xB1"
                              "0.2 %"),
            std::string::npos)
      << FitText(fit);
  EXPECT_DOUBLE_EQ(ShownAbsolute(4.996, 0.0082 / 4.996), 0.01);
  fit.ok = false;
  EXPECT_EQ(FitText(fit), "");
}

// Which figures Peak used and why, for a trace with both crossings.
TEST(FitText, LinesSayWhatWasUsed) {
  TPeakResult trusted;
  trusted.found = true;
  trusted.throughMeter = true;
  trusted.spacing = 0.01;
  trusted.lowIndex = 10;
  trusted.highIndex = 40;  // 30 points across the band
  trusted.lowFreq = 9000;
  trusted.highFreq = 11000;
  trusted.lowSlope = trusted.highSlope = 50000;
  trusted.centreFreq = 9950;
  trusted.bandwidth = 2000;
  trusted.q = 4.97;
  trusted.count = 201;
  TPeakResult few = trusted;
  few.highIndex = 14;  // 4 points
  TResonanceFit good;
  good.ok = true;
  good.f0 = 10000;
  good.bandwidth = 2000;
  good.q = 5;
  good.f0Error = good.bandwidthError = good.qError = 0.001;
  TResonanceFit none;
  none.why = "Too noisy for a fit.";
  struct Case {
    const char* name;
    const TPeakResult& r;
    const TResonanceFit& fit;
    bool fitLine;
    std::string prefix, notePrefix;
  };
  // Usable crossings are a cross-check beside a fit and the main figures without one. The note
  // says what is missing, the fit's reason first, and is empty when both are there.
  const Case cases[] = {
      {"fit and trusted crossings", trusted, good, true, "-3 dB crossings, a cross-check: f0 = ", ""},
      {"fit, crossings of too few points", few, good, true, "-3 dB crossings: f0 = ", "Crossings not used. "},
      {"no fit, trusted crossings", trusted, none, false, "f0 = ", "Too noisy for a fit."},
      {"no fit, too few points", few, none, false, "f0 = ", "Too noisy for a fit.  Sharper than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TPeakLines l = PeakLines(c.r, c.fit);
    EXPECT_EQ(l.fit.empty(), !c.fitLine);
    EXPECT_EQ(l.text.rfind(c.prefix, 0), 0u) << l.text;
    EXPECT_EQ(l.note.rfind(c.notePrefix, 0), 0u) << l.note;
    // Any string starts with an empty prefix, so emptiness needs its own check.
    EXPECT_EQ(l.note.empty(), c.notePrefix.empty()) << l.note;
  }
  // Too few points for either: one piece of advice, the crossings' own.
  TResonanceFit tooFew;
  tooFew.why = "Too few points around the peak for a fit. Narrow the range or sweep longer.";
  const std::string note = PeakLines(few, tooFew).note;
  EXPECT_EQ(note.rfind("Too few points around the peak for a fit.  ", 0), 0u) << note;
  // First and last match coincide, so the advice appears at most once.
  EXPECT_EQ(note.find("Narrow"), note.rfind("Narrow")) << note;
  // One crossing: the line says which, and no fit was to be had.
  TPeakResult lowPass = trusted;
  lowPass.lowIndex.reset();
  lowPass.lowFreq.reset();
  lowPass.centreFreq.reset();
  lowPass.bandwidth.reset();
  lowPass.q.reset();
  const TPeakLines l = PeakLines(lowPass, none);
  EXPECT_EQ(l.text.rfind("Upper -3 dB point ", 0), 0u) << l.text;
  // With a single crossing the note stays empty, although the fit has a reason to give.
  EXPECT_EQ(l.note, "");
}

}  // namespace
}  // namespace selvane
