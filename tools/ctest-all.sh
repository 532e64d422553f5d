#!/bin/sh
# Runs ctest on build folder $1 with the other arguments, and fails when a
# test was skipped as well as when one failed: `make test` installs what
# every test needs, so a test that skips there is one that did not run,
# and "100% tests passed" would hide it. Only a test that says why no
# install can help may skip: one that needs root ("it needs root") where
# the suite does not run as root, one that this system cannot run ("this
# system cannot").
#   tools/ctest-all.sh BUILD_DIR [ctest arguments]
dir=$1
shift
junit="$(cd "$dir" && pwd)/Testing/all-tests.xml"
ctest --test-dir "$dir" --output-junit "$junit" "$@"
code=$?
[ -f "$junit" ] || { echo "ctest-all: ctest wrote no $junit" >&2; exit 1; }
root=no
[ "$(id -u)" = 0 ] && root=yes
skipped=$(awk -v root="$root" '
  /<testcase / {
    name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
    notrun = index($0, "status=\"notrun\"") > 0; needsRoot = 0; cannot = 0
  }
  /it needs root/ { needsRoot = 1 }
  /this system cannot/ { cannot = 1 }
  /<\/testcase>/ {
    if (notrun && !cannot && !(needsRoot && root == "no")) print "  " name
  }
' "$junit")
if [ -n "$skipped" ]; then
  echo "ctest-all: these tests were skipped, so they did not run:" >&2
  echo "$skipped" >&2
  exit 1
fi
exit $code
