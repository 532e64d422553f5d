#!/bin/sh
# valgrind's memcheck on morv-intro-capture: one complete run and every early
# end (no colour VGA, the refused question, both allocation failures, the
# unanswerable question, the retrace limit, a scroller that no key can end,
# a recording complete before it) must show no error and leave no block
# allocated; the exit code stays the intro's.
#
#   tests/capture/memcheck.sh CAPTURE
set -u
capture=$1
if ! command -v valgrind >/dev/null 2>&1; then
  echo "memcheck: valgrind is not installed (tools/install-deps.sh installs it)" >&2
  exit 1
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
n=0
while read -r code options; do
  [ -z "$code" ] && continue
  n=$((n + 1))
  # shellcheck disable=SC2086
  valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=all \
    --errors-for-leak-kinds=all "$capture" --out "$scratch/$n" $options \
    >/dev/null 2>"$scratch/$n.err"
  got=$?
  # Standard error holds nothing but the tool's own lines.
  report=$(grep -v '^morv-intro-capture: ' "$scratch/$n.err")
  if [ "$got" != "$code" ] || [ -n "$report" ]; then
    echo "memcheck: exit $got, expected $code, for: $options" >&2
    cat "$scratch/$n.err" >&2
    failed=1
  fi
done <<'CASES'
0 --key-at 3000
1 --display none
2 --cpu 286 --type-ahead 110
2 --heap 7000
1 --heap 12000
3 --cpu 8086
3 --max-retraces 700
3 --heap 20000
3 --png 5
0 --heap 12160 --key-at 200
CASES
[ "$failed" = 0 ] && echo "memcheck: $n runs, no errors, no blocks left"
exit "$failed"
