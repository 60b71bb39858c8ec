// SPDX-License-Identifier: GPL-3.0-or-later
#include "values/value_texts.h"

#include <clocale>
#include <cmath>
#include <locale>
#include <string>

#include <gtest/gtest.h>

namespace selvane {
namespace {

// Checks how frequencies, voltages and decibels become short display texts. Fixed rounds to p
// significant digits and then prints d decimals, and the other formatters are tested by the row,
// or unit range, a value falls in. The tables concentrate on row edges, where rounding may carry
// into another digit or unit, and on zero, sign and overflow texts. The last test repeats one
// example of each formatter under a changed global locale, which it must restore afterwards.
TEST(Fixed, DigitLimitsCarriesAndPadding) {
  struct Case {
    long double x;
    int p, d;
    const char* want;
  };
  // The two limits act in turn: 123456.7 with p = 5 becomes 123460, then d = 2 appends ".00".
  // Halves go away from zero (1.25 at two digits gives 1.3), and a result of zero loses its minus
  // sign.
  const Case cases[] = {
      {9.9999L, 5, 3, "10.000"},      {12.3456L, 5, 2, "12.35"},        {0.5L, 6, 4, "0.5000"},
      {123456.7L, 5, 2, "123460.00"}, {-12.345L, 5, 2, "-12.35"},       {0.0L, 5, 2, "0.00"},
      {-0.001L, 5, 2, "0.00"},        {0.005L, 5, 2, "0.01"},           {999.96L, 5, 1, "1000.0"},
      {1.25L, 2, 3, "1.300"},         {0.000123456L, 3, 6, "0.000123"},
  };
  for (const Case& c : cases) EXPECT_EQ(Fixed(c.x, c.p, c.d), c.want) << (double)c.x;
}

TEST(FreqToText, ExamplesAndRowBoundaries) {
  struct Case {
    double f;
    const char* a1;
    const char* a2;
  };
  // The row follows from the frequency, not from the printed digits, so both formats share it.
  // 999.994 is below the 999.995 bound and stays in Hz, although four digits carry it to "1000.0
  // Hz" while five give "999.99 Hz".
  const Case cases[] = {
      {0.5, "0.5000 Hz", "0.50000 Hz"},
      {5, "5.000 Hz", "5.0000 Hz"},
      {10.0582838, "10.06 Hz", "10.058 Hz"},
      {439.956784, "440.0 Hz", "439.96 Hz"},
      {1000.0541806, "1.000 KHz", "1.0000 KHz"},
      {12345.6, "12.35 KHz", "12.346 KHz"},
      {123456.7, "123.5 KHz", "123.46 KHz"},
      {1999999.955, "2.000 MHz", "2.0000 MHz"},
      {15000000.037, "15.00 MHz", "15.000 MHz"},
      {120000000, "OVF", "OVF"},
      // Fixed texts and the edges of the rows.
      {-1, " ???", " ???"},
      {NAN, " ???", " ???"},
      {0, " 0 Hz", " 0 Hz"},
      {0.05, " 0 Hz", " 0 Hz"},
      {0.1, "0.1000 Hz", "0.10000 Hz"},
      {9.9999, "10.000 Hz", "9.9999 Hz"},
      {999.996, "1.000 KHz", "1.0000 KHz"},
      {1000.05, "1.000 KHz", "1.0000 KHz"},
      {999.994, "1000.0 Hz", "999.99 Hz"},
      {999.995, "1.000 KHz", "1.0000 KHz"},
      {1000.06, "1.000 KHz", "1.0000 KHz"},  // the double lies just below the bound
      {std::nextafter(1000.06, 2000.0), "1.000 KHz", "1.0001 KHz"},
      {9999.95, "10.00 KHz", "10.000 KHz"},
      {999995, "1.000 MHz", "1.0000 MHz"},
      {99999499, "100.00 MHz", "99.999 MHz"},
      {99999500, "OVF", "OVF"},
      {INFINITY, "OVF", "OVF"},
  };
  for (const Case& c : cases) {
    // Format 1 shows four significant digits, format 2 five.
    EXPECT_EQ(FreqToText(1, c.f), c.a1) << c.f;
    EXPECT_EQ(FreqToText(2, c.f), c.a2) << c.f;
  }
}

TEST(VoltToText, RowsAndSign) {
  struct Case {
    double v;
    const char* want;
  };
  // Three significant digits, in mV below 0.9995 V and in V from there; from 99.95 V on the text
  // is "OVF".
  const Case cases[] = {{0.005, "5.00 mV"}, {-0.05, "-50.0 mV"}, {0.7071, "707 mV"},  {1.5, "1.50 V"},
                        {12.345, "12.3 V"}, {150, "OVF"},        {-0.00004, "0 mV"},  {0.00005, "0.05 mV"},
                        {0.9995, "1.00 V"}, {99.95, "OVF"},      {-1.0005, "-1.00 V"}};
  for (const Case& c : cases) EXPECT_EQ(VoltToText(c.v), c.want) << c.v;
}

// Each row's bound with values a hair below and above it, both signs, and the
// bound as a double, which may lie on either side of the exact decimal.
TEST(VoltToText, BothSidesOfEveryRowBoundary) {
  struct Case {
    double bound;
    const char* below;
    const char* above;
    const char* atDouble;
  };
  const Case cases[] = {
      {0.00005, "0 mV", "0.05 mV", "0.05 mV"},   {0.009995, "9.99 mV", "10.0 mV", "10.0 mV"},
      {0.09995, "99.9 mV", "100 mV", "99.9 mV"},  // the double lies below 0.09995
      {0.9995, "999 mV", "1.00 V", "1.00 V"},    {9.995, "9.99 V", "10.0 V", "9.99 V"},  // the double lies below 9.995
      {99.95, "99.9 V", "OVF", "OVF"},
  };
  // Zero and overflow texts carry no sign, so the expected text for a negative value gains a "-"
  // only in the other rows.
  auto negative = [](const char* text) {
    const std::string t = text;
    return t == "0 mV" || t == "OVF" ? t : "-" + t;
  };
  for (const Case& c : cases) {
    // The relative offset of 1e-9 is far above the spacing of doubles, so it surely crosses the
    // bound, yet far too small to change any other printed digit.
    const double below = c.bound * (1 - 1e-9), above = c.bound * (1 + 1e-9);
    EXPECT_EQ(VoltToText(below), c.below) << c.bound;
    EXPECT_EQ(VoltToText(above), c.above) << c.bound;
    EXPECT_EQ(VoltToText(c.bound), c.atDouble) << c.bound;
    // Rows and rounding go by magnitude, so each negative value must mirror its positive one.
    EXPECT_EQ(VoltToText(-below), negative(c.below)) << -c.bound;
    EXPECT_EQ(VoltToText(-above), negative(c.above)) << -c.bound;
    EXPECT_EQ(VoltToText(-c.bound), negative(c.atDouble)) << -c.bound;
  }
}

TEST(DbToText, PadAndRows) {
  struct Case {
    double d;
    const char* want;
  };
  // A leading blank takes the place of the minus sign for zero and positive values, but "OVF dB"
  // has none. The sign is settled after rounding: -0.004 gives " 0 dB", while -0.005 gives "-0.01
  // dB".
  const Case cases[] = {{-3.0103, "-3.01 dB"}, {3.0103, " 3.01 dB"}, {12.5, " 12.5 dB"}, {-45.67, "-45.7 dB"},
                        {-120.4, "-120 dB"},   {-0.004, " 0 dB"},    {1000, "OVF dB"},   {-0.005, "-0.01 dB"},
                        {999.4, " 999 dB"},    {-999.5, "OVF dB"},   {0, " 0 dB"},       {9.995, " 9.99 dB"},
                        {9.9951, " 10.0 dB"}};
  for (const Case& c : cases) EXPECT_EQ(DbToText(c.d), c.want) << c.d;
}

// A locale whose decimal separator is ",".
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(ValueTexts, PointWhateverTheLocale) {
  // The locale object owns the new facet and deletes it. A locale built with a custom facet has no
  // name, so this call leaves the C locale alone, which is why setlocale follows.
  std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  const char* cLocale = nullptr;
  // Installed locales differ between systems; setlocale returns null and changes nothing for a
  // name it lacks, so the first one accepted is used.
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8"}) {
    if (std::setlocale(LC_NUMERIC, name)) {
      cLocale = name;
      break;
    }
  }
  EXPECT_EQ(FreqToText(1, 12345.6), "12.35 KHz");
  EXPECT_EQ(VoltToText(1.5), "1.50 V");
  EXPECT_EQ(DbToText(-3.0103), "-3.01 dB");
  EXPECT_EQ(Fixed(0.5L, 6, 4), "0.5000");
  // Both settings are global to the process and would reach later tests.
  std::setlocale(LC_NUMERIC, "C");
  std::locale::global(saved);
  (void)cLocale;
}

}  // namespace
}  // namespace selvane
