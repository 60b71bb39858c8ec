// SPDX-License-Identifier: GPL-3.0-or-later
#include "values/number_parse.h"

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

namespace selvane {
namespace {

// A typed value must be one whole number; anything after it refuses the text.
TEST(TextToFloat, WholeTextOrNothing) {
  struct Case {
    const char* text;
    std::optional<double> want;
  };
  const Case cases[] = {
      {"1.2.3", std::nullopt},
      {"1e3", 1000.0},
      {"  2.5e-1  ", 0.25},
      {"-.5", -0.5},
      {"+7", 7.0},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"5.", 5.0},
      {"12 34", std::nullopt},
      {"12abc", std::nullopt},
      {"1,5", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"1..2", std::nullopt},
      {"1e3.5", std::nullopt},
      {"-5.e-1", -0.5},
      // A number has a mantissa digit: these once read as 0.
      {".", std::nullopt},
      {"e5", std::nullopt},
      {"-.", std::nullopt},
      {".e3", std::nullopt},
      {"+.E-2", std::nullopt},
      {" . ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToFloat(c.text), c.want) << '"' << c.text << '"';
}

// The configuration reader keeps the number that starts the text.
TEST(ConvertNumberPrefix, StopsAtTheFirstCharacterOutsideTheSyntax) {
  struct Case {
    const char* text;
    std::optional<double> want;
  };
  const Case cases[] = {
      {"1.2.3", 1.2},        {"48000000 Hz", 48000000.0}, {"0,05", 0.0},        {"5e", std::nullopt},
      {"-", std::nullopt},   {"", std::nullopt},          {"3e2x", 300.0},      {".", std::nullopt},
      {".e3", std::nullopt}, {"-.x", std::nullopt},       {"e5", std::nullopt}, {".5.", 0.5},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertNumberPrefix(c.text), c.want) << '"' << c.text << '"';
  EXPECT_EQ(ConvertNumberPrefix("1e999"), HUGE_VAL);
  EXPECT_EQ(ConvertNumberPrefix("1e-99999999999999999999"), 0.0);
  EXPECT_EQ(ConvertNumberPrefix("-1e99999999999999999999"), -HUGE_VAL);
}

// The frequency entry: what the program writes, with or without a blank, in
// the cases a user types; the prefix scales the decimal text, not the double.
TEST(FrequencyTextToHz, PrefixesAndUnits) {
  struct Case {
    const char* text;
    std::optional<double> want;
  };
  const Case cases[] = {
      {"1000", 1000.0},
      {" 1e3 ", 1000.0},
      {"5k", 5000.0},
      {"5K", 5000.0},
      {"2.2M", 2200000.0},
      {"1.5 MHz", 1500000.0},
      {"470 Hz", 470.0},
      {"470Hz", 470.0},
      {"470 hz", 470.0},
      {"470 HZ", 470.0},
      {"12.35 KHz", 12350.0},
      {"12.35 kHz", 12350.0},
      {"15.00 MHz", 15e6},
      {"1.5MHZ", 1500000.0},
      {"\t2.2 M\t", 2200000.0},
      {"1e-3M", 1000.0},
      {"0.0047M", 4700.0},
      {"-5k", -5000.0},
      {"1.000 KHz", 1000.0},
      {"5 Khz", 5000.0},
      // "m" may be milli or mega; other prefixes and shapes are not read.
      {"5m", std::nullopt},
      {"1.5 mHz", std::nullopt},
      {"1.5 mhz", std::nullopt},
      {"2 G", std::nullopt},
      {"5kk", std::nullopt},
      {"5 k Hz", std::nullopt},
      {"5 Hz Hz", std::nullopt},
      {"k", std::nullopt},
      {"Hz", std::nullopt},
      {"", std::nullopt},
      {"1,5k", std::nullopt},
      {".k", std::nullopt},
      {"e3k", std::nullopt},
      {"5ek", std::nullopt},
      {"5 e3", std::nullopt},
      {"5H", std::nullopt},
      {"5 kHzx", std::nullopt},
      {"5 s", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FrequencyTextToHz(c.text), c.want) << '"' << c.text << '"';
}

}  // namespace
}  // namespace selvane
