// SPDX-License-Identifier: GPL-3.0-or-later
// Any command line of selvane-sweep (NUL-separated words): no crash, no
// sanitizer report; it is either a run with settings in their ranges, text to
// print, or one line of refusal.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "sweep_cmd/sweep_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace selvane;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> args;
  for (size_t at = 0; at <= all.size();) {
    const size_t end = std::min(all.find('\0', at), all.size());
    args.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  const TSweepCommandLine r = ParseSweepCommandLine(args);
  const int outcomes = (r.options ? 1 : 0) + (!r.out.empty() ? 1 : 0) + (!r.error.empty() ? 1 : 0);
  if (outcomes != 1) std::abort();
  if (r.error.find('\n') != std::string::npos) std::abort();
  if (r.options) {
    const TSweepOptions& o = *r.options;
    if (!(o.startHz >= 10 && o.stopHz <= 15000000 && o.startHz < o.stopHz)) std::abort();
    if (o.seconds < 1 || o.seconds > 100 || o.repeat < 1 || o.repeat > 1000) std::abort();
    if (!(o.levelVrms > 0) || !std::isfinite(o.levelVrms) || o.outPath.empty()) std::abort();
    if (o.atHz.size() > 100) std::abort();
    for (double f : o.atHz)
      if (!(f >= 10 && f <= 15000000)) std::abort();
    const TBenchOptions& b = o.benchOptions;
    if (!o.bench && (!b.unplug.empty() || b.device != "through")) std::abort();
    if (b.unplugAtPoint < 0 || b.unplugAtPoint > 2000 || !(b.q >= 0.1 && b.q <= 1000)) std::abort();
  }
  return 0;
}
