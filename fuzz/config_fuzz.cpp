// SPDX-License-Identifier: GPL-3.0-or-later
// Any configuration file text: no crash, no sanitizer report, and the settings
// always end in their accepted ranges.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/config_file.h"
#include "values/scales.h"
#include "support/silent_dialogs.h"

namespace {

using SilentDialogs = selvane::test::TSilentDialogs;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SilentDialogs dialogs;
  selvane::ReadConfigText(std::string_view(reinterpret_cast<const char*>(data), size), dialogs);
  const int32_t clock = selvane::ClockHz();
  const selvane::TConfigRecord c = selvane::GetConfig();
  if (clock < 20000000 || clock > 75000000) std::abort();
  if (!(c.Intercept >= 0 && c.Intercept <= 1) || !(c.MaxSine >= 0 && c.MaxSine <= 5)) std::abort();
  if (c.Intercept == c.MaxSine) std::abort();
  return 0;
}
