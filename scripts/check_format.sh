#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every .h and .cpp file under src, sim, tests, bench and fuzz is
# formatted as .clang-format says. Prints each file that is not and exits 1 if
# there is one; scripts/format_all.sh formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/format_files.sh

# One run over all files; a file's first difference is enough to name it.
if out=$(format_files | xargs -0 -r "$clang_format" --style=file --dry-run -Werror --ferror-limit=1 2>&1); then
  echo "format check: every file as .clang-format says"
  exit 0
fi
files=$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$out" | sort -u)
if [[ -n $files ]]; then
  sed 's/$/: not formatted as .clang-format says/' <<<"$files"
  echo "format check failed: scripts/format_all.sh formats the files above"
else
  # The formatter itself failed (say, an option it does not know).
  echo "$out"
  echo "format check failed: $clang_format did not run"
fi
exit 1
