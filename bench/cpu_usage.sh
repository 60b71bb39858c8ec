#!/usr/bin/env bash
# The program's own CPU use during a Demo sweep at 800 x 540 under Xvfb:
# utime + stime from /proc over 10 s after a warm-up. Needs xvfb and xdotool.
# Usage: bench/cpu_usage.sh [path to selvane]   (default build/src/selvane)
set -euo pipefail
exe=${1:-build/src/selvane}
display=:97
Xvfb "$display" -screen 0 1280x800x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $app $xvfb 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display "$exe" >/dev/null 2>&1 &
app=$!
for _ in $(seq 50); do
  win=$(DISPLAY=$display xdotool search --name "Frequency Response Analyzer" 2>/dev/null | head -1 || true)
  [[ -n "$win" ]] && break
  sleep 0.1
done
[[ -n "$win" ]] || { echo "the window did not appear"; exit 1; }
eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$win")"
# Run sits at (656, 3) in the bottom panel, 57 pixels from the bottom.
DISPLAY=$display xdotool mousemove $((X + 656 + 25)) $((Y + HEIGHT - 57 + 3 + 23)) click 1
sleep 3  # warm-up
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
sleep 10
t1=$(ticks)
echo "CPU during a Demo sweep at ${WIDTH}x${HEIGHT}: $(awk -v a="$t0" -v b="$t1" -v hz="$hz" 'BEGIN { printf "%.2f", (b - a) / hz / 10 * 100 }') % of one core"
