#!/bin/sh
# Times whole runs of two builds in turn, so that a shared machine's load
# falls on both alike: RUNS rounds of four single runs of
# `morv-intro-capture --key-at KEY` (the base build without --out, this
# build without, the base with --out DIR, this build with), then the median
# and fastest of each and their ratios, and whether the two frames.tsv are
# the same bytes.
#
#   bench/alternate-runs.sh BASE_BUILD [BUILD] [RUNS] [KEY]
#     (defaults: build, 30, 900; each build needs morv-intro-capture and
#     bench/run-stats)
set -e
base=${1:?usage: bench/alternate-runs.sh BASE_BUILD [BUILD] [RUNS] [KEY]}
build=${2:-build}
runs=${3:-30}
key=${4:-900}
for dir in "$base" "$build"; do
  for tool in "$dir/morv-intro-capture" "$dir/bench/run-stats"; do
    if [ ! -x "$tool" ]; then
      echo "alternate-runs.sh: $tool is missing; make bench builds it" >&2
      exit 1
    fi
  done
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

kinds="base-plain plain base-out out"
i=0
while [ "$i" -lt "$runs" ]; do
  for kind in $kinds; do
    case $kind in base-*) dir=$base ;; *) dir=$build ;; esac
    case $kind in *out) set -- --out "$scratch/$kind.dir" ;; *) set -- ;; esac
    "$dir/bench/run-stats" 1 "$dir/morv-intro-capture" "$@" --key-at "$key" |
      awk '/^fastest/ { print $2 }' >>"$scratch/$kind.ms"
  done
  i=$((i + 1))
done

# The median and the fastest of a kind's times.
figures() {
  sort -n "$scratch/$1.ms" | awk '
    { t[NR] = $1 }
    END { printf "%s %s\n", NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2, t[1] }'
}
for kind in $kinds; do
  set -- $(figures "$kind")
  eval "median_${kind%-*}_${kind#*-}=$1 fastest_${kind%-*}_${kind#*-}=$2"
  printf "%-11s median %7.2f ms, fastest %7.2f ms\n" "$kind" "$1" "$2"
done
awk -v key="$key" -v runs="$runs" \
  -v bp="$median_base_plain" -v p="$median_plain_plain" \
  -v bo="$median_base_out" -v o="$median_out_out" \
  -v fbp="$fastest_base_plain" -v fp="$fastest_plain_plain" \
  -v fbo="$fastest_base_out" -v fo="$fastest_out_out" 'BEGIN {
    printf "--key-at %s, %s rounds: --out against none %.3f (fastest %.3f), the base build %.3f (%.3f); ", key, runs, o / p, fo / fp, bo / bp, fbo / fbp
    printf "without --out against the base build %.3f (fastest %.3f)\n", p / bp, fp / fbp
  }'
if cmp -s "$scratch/base-out.dir/frames.tsv" "$scratch/out.dir/frames.tsv"; then
  echo "frames.tsv: the same bytes"
else
  echo "frames.tsv: the two builds differ"
fi
