#!/bin/sh
# Determinism: morv-intro-capture run twice with the same options writes the
# same frames.tsv and standard output and ends with the same exit code; and
# so does another build's morv-intro-capture (the sanitizer build against the
# Release build), when one is named.
#
#   tests/capture/determinism.sh CAPTURE [PEER_CAPTURE]
set -u
capture=$1
peer=${2:-}
if [ -n "$peer" ] && [ ! -x "$peer" ]; then
  echo "determinism: $peer is missing; build the Release build first" >&2
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

# Runs one build with the options into $scratch/$name: frames.tsv, the
# standard output and the exit code.
run() {
  tool=$1
  name=$2
  shift 2
  mkdir -p "$scratch/$name"
  "$tool" --out "$scratch/$name/frames" "$@" >"$scratch/$name/out" 2>/dev/null
  echo $? >"$scratch/$name/code"
}

# The two runs must agree byte for byte.
same() {
  for file in code out frames/frames.tsv; do
    if ! cmp -s "$scratch/$1/$file" "$scratch/$2/$file"; then
      echo "determinism: $file differs between $1 and $2 for: $3" >&2
      failed=1
    fi
  done
}

n=0
while read -r options; do
  [ -z "$options" ] && continue
  n=$((n + 1))
  # shellcheck disable=SC2086
  run "$capture" "$n-a" $options
  # shellcheck disable=SC2086
  run "$capture" "$n-b" $options
  same "$n-a" "$n-b" "$options"
  if [ -n "$peer" ]; then
    # shellcheck disable=SC2086
    run "$peer" "$n-peer" $options
    same "$n-a" "$n-peer" "$options"
  fi
  # A run that reached the planar mode wrote more than the header.
  lines=$(wc -l <"$scratch/$n-a/frames/frames.tsv")
  case "$options" in
    *--display*) ;;
    *) if [ "$lines" -lt 2 ]; then
         echo "determinism: no frames for: $options" >&2
         failed=1
       fi ;;
  esac
done <<'CASES'
--key-at 3000
--cpu 286 --type-ahead 13 --type-ahead 89 --key-at 500:13 --key-at 501:255
--cpu 8086 --type-ahead 121 --type-ahead 0 --heap 200000
--heap 12160 --key-at 400
--heap 20000 --key-at 420:0
--max-retraces 700
--display mono --type-ahead 1
CASES

[ "$failed" = 0 ] && echo "determinism: $n option sets agree${peer:+, also with $peer}"
exit "$failed"
