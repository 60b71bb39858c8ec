// SPDX-License-Identifier: GPL-3.0-or-later
// A session at its largest in use: eight references of 2001 points (a
// 100 s sweep) beside a live trace, its compensation and an overlay of as
// many, saved to a file (text, write, flush to disk, rename) and opened again
// (read, parse, check). Target: each under 50 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "graph/ch_buffer.h"
#include "graph/picture_files.h"
#include "graph/session_file.h"

namespace {

using namespace selvane;

constexpr size_t kPoints = 2001;

// Levels like a measured response: every point different, five decimals used.
TSessionTrace Trace(int seed) {
  TSessionTrace t{{0.1, 0.9, kPoints, 0, true}, std::vector<int32_t>(kPoints)};
  for (size_t i = 0; i < kPoints; ++i)
    t.levels[i] = static_cast<int32_t>(-9000000 + (i * 7919 + static_cast<size_t>(seed) * 104729) % 12000000);
  return t;
}

TSession LargestSession() {
  TSession s;
  s.startPos = 0.1;
  s.stopPos = 0.9;
  s.sweepSeconds = 100;
  s.live = TSessionLive{Trace(0), 176, false};
  s.compensation = Trace(1).levels;
  s.overlay = TSessionOverlay{Trace(2), true, "/home/user/reference.csv"};
  for (int i = 0; i < static_cast<int>(kMaxSessionReferences); ++i)
    s.references.push_back({"Reference " + std::to_string(i + 1), 0x00FF00u + static_cast<TColor>(i), true, false,
                            -221849, Trace(3 + i)});
  return s;
}

std::string PathFor(const char* what) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/selvane_bench_" + what + "_" + std::to_string(getpid()) +
         ".selvane";
}

void BM_SaveSession(benchmark::State& state) {
  const TSession s = LargestSession();
  const std::string path = PathFor("save");
  for (auto _ : state) {
    std::string why;
    if (!WriteFileAtomically(path, SessionText(s), why)) state.SkipWithError(why.c_str());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_SaveSession)->Unit(benchmark::kMillisecond);

void BM_OpenSession(benchmark::State& state) {
  const std::string path = PathFor("open");
  std::string why;
  const std::string text = SessionText(LargestSession());
  if (!WriteFileAtomically(path, text, why)) state.SkipWithError(why.c_str());
  state.counters["bytes"] = static_cast<double>(text.size());
  for (auto _ : state) {
    const TSessionRead r = ReadSessionFile(path);
    if (!r.error.empty()) state.SkipWithError(r.error.c_str());
    benchmark::DoNotOptimize(r.session.references.size());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_OpenSession)->Unit(benchmark::kMillisecond);

// The two halves without the disk.
void BM_SessionText(benchmark::State& state) {
  const TSession s = LargestSession();
  for (auto _ : state) benchmark::DoNotOptimize(SessionText(s).size());
}
BENCHMARK(BM_SessionText)->Unit(benchmark::kMillisecond);

void BM_ParseSession(benchmark::State& state) {
  const std::string text = SessionText(LargestSession());
  for (auto _ : state) benchmark::DoNotOptimize(ParseSession(text).error.size());
}
BENCHMARK(BM_ParseSession)->Unit(benchmark::kMillisecond);

}  // namespace
