#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything and runs all tests. With CI=true it also runs every test
# under AddressSanitizer + UndefinedBehaviorSanitizer, the threaded tests under
# ThreadSanitizer, the configuration, meter report, trace table, sweep command
# line, limit mask and session fuzzers for a short bounded time.
# The desktop entry (desktop-file-validate), the AppStream metainfo
# (appstreamcli validate --no-net) and the .deb's contents are ctest tests of
# data/, so they run and count with each build's tests.
set -euo pipefail
cd "$(dirname "$0")/.."
ci=false
[[ "${CI:-}" == "true" ]] && ci=true
if $ci; then scripts/install-deps.sh --ci; else scripts/install-deps.sh; fi
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
jobs=$(nproc)

scripts/check_layout.sh
scripts/check_format.sh

passed=0
# Runs one build directory's tests and adds them to the total.
run_ctest() {
  local log
  log=$(mktemp)
  ctest --output-on-failure -j "$jobs" "$@" | tee "$log"
  local n
  n=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")
  rm -f "$log"
  passed=$((passed + ${n:-0}))
}

# Runs one libFuzzer target of the sanitizer build for a bounded time on a
# copy of its seed corpus: run_fuzzer TARGET CORPUS SECONDS MAX_LEN.
run_fuzzer() {
  local name=$1 corpus=build-asan/$1-corpus log=build-asan/$1.log
  mkdir -p "$corpus"
  cp "$2"/* "$corpus"/
  if build-asan/fuzz/"$name" -max_total_time="$3" -max_len="$4" "$corpus" > "$log" 2>&1; then
    echo "$name: no crash: $(grep DONE "$log" | tail -1)"
  else
    tail -60 "$log"
    echo "$name found a crash"
    exit 1
  fi
}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
run_ctest --test-dir build

if $ci; then
  echo "== all tests under AddressSanitizer and UndefinedBehaviorSanitizer, fuzzer =="
  CXX=clang++-14 cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DSELVANE_BENCH=OFF -DSELVANE_FUZZ=ON -DSELVANE_SANITIZE=address,undefined >/dev/null
  cmake --build build-asan
  run_ctest --test-dir build-asan
  run_fuzzer fuzz_config fuzz/corpus 30 4096
  run_fuzzer fuzz_meter_report fuzz/corpus-meter 20 512
  run_fuzzer fuzz_trace_csv fuzz/corpus-trace 25 8192
  run_fuzzer fuzz_sweep_args fuzz/corpus-sweep-args 10 1024
  run_fuzzer fuzz_limit_mask fuzz/corpus-mask 10 8192
  run_fuzzer fuzz_session fuzz/corpus-session 15 16384

  if [[ -f tests/CMakeLists.txt ]] && grep -q 'LABELS threaded' -r tests; then
    echo "== threaded tests under ThreadSanitizer =="
    CXX=clang++-14 cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSELVANE_GUI=OFF \
      -DSELVANE_BENCH=OFF -DSELVANE_SANITIZE=thread >/dev/null
    cmake --build build-tsan --target selvane_threaded_tests
    TSAN_OPTIONS=halt_on_error=1 run_ctest --test-dir build-tsan -L threaded
  fi
fi
echo "$passed passed, 0 failed"
