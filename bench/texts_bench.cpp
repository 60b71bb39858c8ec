// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the number texts drawn on every refresh (range ends, cursors).
#include <benchmark/benchmark.h>

#include "values/value_texts.h"

static void BM_FreqToText(benchmark::State& state) {
  double f = 12345.678;
  for (auto _ : state) benchmark::DoNotOptimize(selvane::FreqToText(1, f));
}
BENCHMARK(BM_FreqToText);
