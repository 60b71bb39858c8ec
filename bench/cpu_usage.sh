#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's own CPU use at 800 x 540 under Xvfb, from one run: first idle
# (Run up, nothing changing), then during a Demo sweep. utime + stime from
# /proc over a window of seconds after a warm-up. Needs xvfb and xdotool.
# With a scale factor the window is drawn at that device pixel ratio
# (QT_SCALE_FACTOR; 2: 1600 x 1080 device pixels on a larger screen).
# Usage: bench/cpu_usage.sh [path to selvane] [seconds per window, default 10] [scale factor, default 1]
set -euo pipefail
exe=${1:-build/src/selvane}
window=${2:-10}
scale=${3:-1}
export QT_SCALE_FACTOR=$scale
# A display of its own: Xvfb picks a free number and writes it out.
number=$(mktemp)
# Its own runtime directory, so a copy of the program running elsewhere on
# this machine does not make this one refuse to start.
runtime=$(mktemp -d)
export XDG_RUNTIME_DIR=$runtime
Xvfb -displayfd 1 -screen 0 2600x1900x24 >"$number" 2>/dev/null &
xvfb=$!
app=
trap 'kill $app $xvfb 2>/dev/null || true; rm -rf "$number" "$runtime"' EXIT
for _ in $(seq 100); do
  [[ -s "$number" ]] && break
  sleep 0.1
done
display=:$(head -1 "$number")
DISPLAY=$display "$exe" >/dev/null 2>&1 &
app=$!
for _ in $(seq 150); do
  win=$(DISPLAY=$display xdotool search --name "Frequency Response Analyzer" 2>/dev/null | head -1 || true)
  [[ -n "$win" ]] && break
  sleep 0.1
done
[[ -n "$win" ]] || { echo "the window did not appear"; exit 1; }
eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$win")"
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
hz=$(getconf CLK_TCK)
# Percent of one core over the next $window seconds.
measure() {
  local t0 t1
  t0=$(ticks)
  sleep "$window"
  t1=$(ticks)
  awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s="$window" 'BEGIN { printf "%.2f", (b - a) / hz / s * 100 }'
}
sleep 3  # warm-up
idle=$(measure)
# Run sits at (656, 3) in the bottom panel, 57 pixels from the bottom; the
# window's geometry is in device pixels.
at() { awk -v v="$1" -v s="$scale" 'BEGIN { printf "%d", v * s }'; }
DISPLAY=$display xdotool mousemove $((X + $(at $((656 + 25))))) $((Y + HEIGHT - $(at $((57 - 3 - 23))))) click 1
sleep 3
sweeping=$(measure)
printf '%-12s %-12s %s\n' "window" "idle" "Demo sweep"
printf '%-12s %-12s %s\n' "${WIDTH}x${HEIGHT}" "${idle} %" "${sweeping} % of one core (scale factor ${scale})"
