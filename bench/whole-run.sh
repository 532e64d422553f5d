#!/bin/sh
# Times the whole intro on the virtual clock: `morv-intro-capture --out DIR
# --key-at KEY` (at 3000, about 43 seconds of intro), several runs, and
# reports the median wall time as a multiple of real time, and the peak
# resident memory.
# The same run without --out is timed beside it, to tell the intro and the
# emulated PC from the frame gathered at each retrace and the frames.tsv
# writer; the last line gives the ratio of the two.
#
#   bench/whole-run.sh [BUILD_DIR] [RUNS] [KEY]     (defaults: build, 10, 3000)
set -e
build=${1:-build}
runs=${2:-10}
key=${3:-3000}
capture=$build/morv-intro-capture
stats=$build/bench/run-stats
for tool in "$capture" "$stats"; do
  if [ ! -x "$tool" ]; then
    echo "whole-run.sh: $tool is missing; make bench builds it (Google Benchmark installed)" >&2
    exit 1
  fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$stats" "$runs" "$capture" --out "$scratch/run" --key-at "$key" \
  >"$scratch/with-out.txt"
"$stats" "$runs" "$capture" --key-at "$key" >"$scratch/without-out.txt"

# The intro's own duration: one line of frames.tsv per retrace, a retrace
# every 359,200 dot clocks of 25.175 MHz.
retraces=$(($(wc -l <"$scratch/run/frames.tsv") - 1))

report() {
  awk -v retraces="$retraces" -v what="$2" '
    /^fastest/ {
      fastest = $2; median = $5; peak = $8
      intro = retraces * 359200 / 25175000
      printf "%-26s median %7.2f ms (fastest %7.2f), %6.0f x real time, peak %5.2f MB\n",
        what, median, fastest, intro * 1000 / median, peak / 1024
    }' "$1"
}
echo "morv-intro: $retraces retraces, $(awk -v r="$retraces" \
  'BEGIN { printf "%.2f", r * 359200 / 25175000 }') s; $runs runs each"
report "$scratch/with-out.txt" "--out DIR --key-at $key"
report "$scratch/without-out.txt" "--key-at $key (no --out)"
# What frames.tsv adds: the ratio of the two, and its cost per retrace.
awk -v retraces="$retraces" '
  /^fastest/ { fastest[FILENAME] = $2; median[FILENAME] = $5; file[++n] = FILENAME }
  END {
    w = file[1]; o = file[2]
    printf "--out against no --out: median %.2f x, fastest %.2f x; %.2f us a retrace (medians)\n",
      median[w] / median[o], fastest[w] / fastest[o],
      (median[w] - median[o]) * 1000 / retraces
  }' "$scratch/with-out.txt" "$scratch/without-out.txt"
