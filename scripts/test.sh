#!/usr/bin/env bash
# Builds everything and runs all tests. With CI=true it also runs the Qt-free tests
# under AddressSanitizer + UndefinedBehaviorSanitizer, the threaded tests under
# ThreadSanitizer, and the configuration fuzzer for a short bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
ci=false
[[ "${CI:-}" == "true" ]] && ci=true
if $ci; then scripts/install-deps.sh --ci; else scripts/install-deps.sh; fi
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"

if $ci; then
  echo "== Qt-free tests under AddressSanitizer and UndefinedBehaviorSanitizer, fuzzer =="
  CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSELVANE_GUI=OFF \
    -DSELVANE_BENCH=OFF -DSELVANE_FUZZ=ON -DSELVANE_SANITIZE=address,undefined >/dev/null
  cmake --build build-asan
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
  mkdir -p build-asan/fuzz-corpus
  cp fuzz/corpus/* build-asan/fuzz-corpus/
  build-asan/fuzz/fuzz_config -max_total_time=30 -max_len=4096 build-asan/fuzz-corpus

  if [[ -f tests/CMakeLists.txt ]] && grep -q 'LABELS threaded' -r tests; then
    echo "== threaded tests under ThreadSanitizer =="
    CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSELVANE_GUI=OFF \
      -DSELVANE_BENCH=OFF -DSELVANE_SANITIZE=thread >/dev/null
    cmake --build build-tsan
    TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threaded
  fi
fi
