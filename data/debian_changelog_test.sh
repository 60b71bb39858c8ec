#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cases for debian_changelog.sh: a real day becomes Debian's date with its
# weekday; a day the calendar lacks is refused at its line.
# Usage: data/debian_changelog_test.sh <scratch folder>
set -euo pipefail
dir=$1
script=$(dirname "$0")/debian_changelog.sh
mkdir -p "$dir"
fail=0

# ymd | the changelog's date line, or the expected error
cases=(
  "2026-12-22| -- M <m@x>  Tue, 22 Dec 2026 12:00:00 +0000"
  "2024-02-29| -- M <m@x>  Thu, 29 Feb 2024 12:00:00 +0000"
  "2000-02-29| -- M <m@x>  Tue, 29 Feb 2000 12:00:00 +0000"
  "2026-02-30|$dir/CHANGELOG.md:3: no such date 2026-02-30"
  "2025-02-29|$dir/CHANGELOG.md:3: no such date 2025-02-29"
  "1900-02-29|$dir/CHANGELOG.md:3: no such date 1900-02-29"
  "2026-04-31|$dir/CHANGELOG.md:3: no such date 2026-04-31"
  "2026-13-01|$dir/CHANGELOG.md:3: no such date 2026-13-01"
  "2026-00-10|$dir/CHANGELOG.md:3: no such date 2026-00-10"
  "2026-12-00|$dir/CHANGELOG.md:3: no such date 2026-12-00"
)
for c in "${cases[@]}"; do
  ymd=${c%%|*} want=${c#*|}
  printf '# Changelog\n\n## 1.0 (%s)\n\n- A change.\n' "$ymd" >"$dir/CHANGELOG.md"
  rm -f "$dir/changelog"
  if bash "$script" "$dir/CHANGELOG.md" "$dir/changelog" selvane 1.0 "M <m@x>" 2>"$dir/err"; then
    got=$(tail -1 "$dir/changelog")
  else
    got=$(cat "$dir/err")
    [[ ! -e $dir/changelog ]] || { echo "FAIL $ymd: a changelog was written despite the error"; fail=1; }
  fi
  [[ $got == "$want" ]] || { echo "FAIL $ymd: got \"$got\", want \"$want\""; fail=1; }
done
exit $fail
