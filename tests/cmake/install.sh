#!/bin/sh
# `cmake --install` of a build into a scratch prefix: exactly the two
# programs and their man pages, nothing of the tests or tools; the
# programs run from there and give the version, and groff renders each
# page with its NAME line, the options of its --help and each entry of
# its ENVIRONMENT whole.
#
#   tests/cmake/install.sh BUILD_DIR VERSION
set -u
build=$1
version=$2
test_name=install
. "$(dirname "$0")/../support/processes/scratch.sh"
prefix=$scratch/prefix

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
found=$(cd "$prefix" && find . ! -type d | sort | tr '\n' ' ')
expected="./bin/morv-intro ./bin/morv-intro-capture ./share/man/man1/morv-intro-capture.1 ./share/man/man1/morv-intro.1 "
[ "$found" = "$expected" ] || fail "installed: $found; expected: $expected"

expect_versions "$prefix/bin" "$version"

# The pages as man shows them: groff's text, without its overstrikes.
render() {
  groff -man -Tascii -P-cbou "$prefix/share/man/man1/$1.1" 2>&1
}
if ! command -v groff >/dev/null 2>&1; then
  echo "install: no groff to render the pages (Debian package groff-base)" >&2
  exit 77
fi
for program in morv-intro morv-intro-capture; do
  page=$(render "$program")
  echo "$page" | grep -Eq "^ +$program +- +[a-z]" || fail "$program.1: no NAME line"
  options=$("$prefix/bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
  for option in $options; do
    echo "$page" | grep -q -- "$option" || fail "$program.1 lacks $option"
  done
  # Each entry of ENVIRONMENT is one paragraph that starts with its
  # variable's name at the tags' indent: help2man breaks an entry whose
  # continuation lines stand at another column than its first line's
  # description into a paragraph of their own, which starts indented.
  broken=$(echo "$page" | awk '
    /^[^ ]/ { inside = ($0 == "ENVIRONMENT"); blank = 1; next }
    !inside { next }
    /^ *$/ { blank = 1; next }
    blank && !/^       [^ ]/ { print }
    { blank = 0 }')
  [ -z "$broken" ] || fail "$program.1: an ENVIRONMENT entry broken before: $broken"
done
echo "install: bin/morv-intro, bin/morv-intro-capture and their man pages, version $version"
