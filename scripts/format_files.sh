# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by check_format.sh and format_all.sh: the formatter they use and the
# files they cover. Its output differs between versions, so both name the
# one .clang-format was written for.
clang_format=clang-format-14
if ! command -v "$clang_format" >/dev/null; then
  echo "$clang_format not found (Debian package clang-format; scripts/install-deps.sh installs it)" >&2
  exit 2
fi
# Every C++ source and header of the program, its virtual instruments, tests,
# benchmarks and fuzzers, relative to the repository's top.
format_files() {
  find src sim tests bench fuzz -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z
}
