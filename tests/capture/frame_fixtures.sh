#!/bin/sh
# The kept runs: morv-intro-capture with each option set of tests/capture/fixtures/runs.txt
# must write exactly the frames.tsv, standard output and exit code kept under
# tests/capture/fixtures/NAME/. With --record it writes them there instead (only when
# a change of the pictures is meant and understood).
#
#   tests/capture/frame_fixtures.sh CAPTURE [--record]
set -u
capture=$1
record=${2:-}
here=$(dirname "$0")/fixtures
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
n=0
while read -r name options; do
  case "$name" in ''|'#'*) continue ;; esac
  n=$((n + 1))
  out=$scratch/$name
  # shellcheck disable=SC2086
  "$capture" --out "$out" $options >"$out.stdout" 2>/dev/null
  echo $? >"$out.code"
  if [ "$record" = --record ]; then
    mkdir -p "$here/$name"
    cp "$out/frames.tsv" "$here/$name/frames.tsv"
    cp "$out.stdout" "$here/$name/stdout"
    cp "$out.code" "$here/$name/code"
    continue
  fi
  for file in frames.tsv stdout code; do
    case $file in
      frames.tsv) got=$out/frames.tsv ;;
      *) got=$out.$file ;;
    esac
    if ! cmp -s "$got" "$here/$name/$file"; then
      echo "frame fixtures: $name ($options): $file differs from the kept one" >&2
      failed=1
    fi
  done
done <"$here/runs.txt"
if [ "$record" = --record ]; then
  echo "frame fixtures: $n runs recorded into $here"
elif [ "$failed" = 0 ]; then
  echo "frame fixtures: $n runs match the kept ones"
fi
exit "$failed"
