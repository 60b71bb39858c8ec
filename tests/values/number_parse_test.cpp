#include "values/number_parse.h"

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

namespace selvane {
namespace {

// A typed value must be one whole number; anything after it refuses the text.
TEST(TextToFloat, WholeTextOrNothing) {
  struct Case { const char* text; std::optional<double> want; };
  const Case cases[] = {
      {"1.2.3", std::nullopt},  {"1e3", 1000.0},          {"  2.5e-1  ", 0.25}, {"-.5", -0.5},
      {"+7", 7.0},              {".", 0.0},               {"1e", std::nullopt}, {"1e+", std::nullopt},
      {"12 34", std::nullopt},  {"12abc", std::nullopt},  {"1,5", std::nullopt}, {"", std::nullopt},
      {"-", std::nullopt},      {"e5", 0.0},              {"1..2", std::nullopt}, {"1e3.5", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToFloat(c.text), c.want) << '"' << c.text << '"';
}

// The configuration reader keeps the number that starts the text.
TEST(ConvertNumberPrefix, StopsAtTheFirstCharacterOutsideTheSyntax) {
  struct Case { const char* text; std::optional<double> want; };
  const Case cases[] = {
      {"1.2.3", 1.2}, {"48000000 Hz", 48000000.0}, {"0,05", 0.0}, {"5e", std::nullopt},
      {"-", std::nullopt}, {"", std::nullopt}, {"3e2x", 300.0},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertNumberPrefix(c.text), c.want) << '"' << c.text << '"';
  EXPECT_EQ(ConvertNumberPrefix("1e999"), HUGE_VAL);
}

}  // namespace
}  // namespace selvane
