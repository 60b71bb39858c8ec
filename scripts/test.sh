#!/usr/bin/env bash
# Builds everything and runs all tests. With CI=true it also runs every test
# under AddressSanitizer + UndefinedBehaviorSanitizer, the threaded tests under
# ThreadSanitizer, the configuration, meter report and trace table fuzzers for a
# short bounded time.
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

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
run_ctest --test-dir build

if $ci; then
  echo "== all tests under AddressSanitizer and UndefinedBehaviorSanitizer, fuzzer =="
  CXX=clang++-14 cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DSELVANE_BENCH=OFF -DSELVANE_FUZZ=ON -DSELVANE_SANITIZE=address,undefined >/dev/null
  cmake --build build-asan
  run_ctest --test-dir build-asan
  mkdir -p build-asan/fuzz-corpus
  cp fuzz/corpus/* build-asan/fuzz-corpus/
  if build-asan/fuzz/fuzz_config -max_total_time=30 -max_len=4096 build-asan/fuzz-corpus \
      > build-asan/fuzz.log 2>&1; then
    echo "fuzz_config: $(grep -c . build-asan/fuzz.log) log lines, no crash: $(grep DONE build-asan/fuzz.log | tail -1)"
  else
    tail -60 build-asan/fuzz.log
    echo "fuzz_config found a crash"
    exit 1
  fi
  mkdir -p build-asan/fuzz-corpus-meter
  cp fuzz/corpus-meter/* build-asan/fuzz-corpus-meter/
  if build-asan/fuzz/fuzz_meter_report -max_total_time=20 -max_len=512 build-asan/fuzz-corpus-meter \
      > build-asan/fuzz-meter.log 2>&1; then
    echo "fuzz_meter_report: no crash: $(grep DONE build-asan/fuzz-meter.log | tail -1)"
  else
    tail -60 build-asan/fuzz-meter.log
    echo "fuzz_meter_report found a crash"
    exit 1
  fi
  mkdir -p build-asan/fuzz-corpus-trace
  cp fuzz/corpus-trace/* build-asan/fuzz-corpus-trace/
  if build-asan/fuzz/fuzz_trace_csv -max_total_time=25 -max_len=8192 build-asan/fuzz-corpus-trace \
      > build-asan/fuzz-trace.log 2>&1; then
    echo "fuzz_trace_csv: no crash: $(grep DONE build-asan/fuzz-trace.log | tail -1)"
  else
    tail -60 build-asan/fuzz-trace.log
    echo "fuzz_trace_csv found a crash"
    exit 1
  fi

  if [[ -f tests/CMakeLists.txt ]] && grep -q 'LABELS threaded' -r tests; then
    echo "== threaded tests under ThreadSanitizer =="
    CXX=clang++-14 cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSELVANE_GUI=OFF \
      -DSELVANE_BENCH=OFF -DSELVANE_SANITIZE=thread >/dev/null
    cmake --build build-tsan --target selvane_threaded_tests
    TSAN_OPTIONS=halt_on_error=1 run_ctest --test-dir build-tsan -L threaded
  fi
fi
echo "$passed passed, 0 failed"
