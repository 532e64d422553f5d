#!/bin/sh
# The intro on the wall clock, measured:
#   1. the processor time of build/morv-intro over 20 seconds of a window run
#      under Xvfb, as a share of one core (goal: under 10%), the time from
#      its start to the first picture presented (goal: under 100 ms), and
#      the moments of the start-up that the first picture waits for;
#   2. morv-intro-capture --realtime over 20 seconds: the mean interval between
#      retraces (goal: within 0.1% of 14,268 us), the 99th percentile of
#      their deviation from it (goal: under 1 ms), and retraces missed.
# Usage: bench/realtime.sh [BUILD_DIR]   (default: build)
# Needs Xvfb and xdotool (Debian packages xvfb, xdotool).
set -eu
build=${1:-build}
seconds=20
intro="$build/morv-intro"
capture="$build/morv-intro-capture"
for tool in "$intro" "$capture"; do
  [ -x "$tool" ] || { echo "realtime.sh: $tool not built" >&2; exit 1; }
done
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null 2>&1 ||
    { echo "realtime.sh: $tool is not installed" >&2; exit 1; }
done

bench=realtime-bench
. "$(dirname "$0")/x_session.sh"

# --- 1. the window under Xvfb, on a display number it picks itself
start_xvfb

DISPLAY=$display INTRO_STATS=1 "$intro" >/dev/null 2>"$tmp/intro.err" &
run=$!
if ! DISPLAY=$display timeout 10 xdotool search --sync --name MORV \
  >"$tmp/window" 2>/dev/null; then
  echo "realtime.sh: no window appeared" >&2
  exit 1
fi
window=$(head -n 1 "$tmp/window")
before=$(cputicks $run)
sleep $seconds
after=$(cputicks $run)
DISPLAY=$display xdotool key --window "$window" space
wait $run || true
run=""
echo "window run under Xvfb ($(sed -n 's/^morv-intro: \([^;]*\);.*/\1/p' "$tmp/intro.err")):"
echo "  processor time: $(share "$before" "$after")"
awk -v t="$after" -v hz="$ticks" \
  'BEGIN { printf "  processor time from the start, startup included: %.2f s\n", t / hz }'
sed -n 's/^morv-intro: start-up: \(.*\)/  start-up (ms from main): \1/p' "$tmp/intro.err"
sed -n 's/.*first picture presented after \([0-9.]*\) ms, the first not all black after \([0-9.]*\) ms; \([0-9]*\) pictures handed over, \([0-9]*\) presented/  first picture presented \1 ms after the start (the first not all black: \2 ms)\n  pictures handed over \3, presented \4/p' "$tmp/intro.err"
stop_xvfb

# --- 2. the retrace pacing of the wall clock
retraces=$(awk -v s=$seconds 'BEGIN { printf "%d", s * 25175000 / 359200 }')
"$capture" --realtime --out "$tmp/rt" --key-at "$retraces" >/dev/null
echo "morv-intro-capture --realtime, $retraces retraces:"
awk -F '\t' -v period=14268.123 '
  NR == 1 { next }
  {
    if (NR > 2) {
      d = $5 - last
      sum += d; n++
      dev[n] = d > period ? d - period : period - d
      if (d > 1.5 * period) missed++
      if ($1 != number + 1) gaps++
    }
    last = $5; number = $1
  }
  END {
    mean = sum / n
    # 99th percentile of the deviations: sort them (insertion into a heap
    # is overkill for a few thousand values).
    m = n; for (i = 1; i <= m; i++) v[i] = dev[i]
    for (i = 2; i <= m; i++) { x = v[i]; j = i - 1
      while (j > 0 && v[j] > x) { v[j + 1] = v[j]; j-- } v[j + 1] = x }
    p99 = v[int(0.99 * m + 0.5)]
    printf "  mean interval %.3f us (%+.4f%% from %.3f)\n", mean, 100 * (mean - period) / period, period
    printf "  99th percentile of the deviation %.1f us, largest %.1f us\n", p99, v[m]
    printf "  intervals longer than 1.5 periods (retraces missed): %d, numbers skipped: %d\n", missed + 0, gaps + 0
  }' "$tmp/rt/frames.tsv"
