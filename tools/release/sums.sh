#!/bin/sh
# Writes DIR/SHA256SUMS: the SHA-256 of every other file in DIR, for
# `sha256sum -c SHA256SUMS` there.
#
#   tools/release/sums.sh DIR
set -eu
cd "$1"
rm -f SHA256SUMS
files=$(find . -maxdepth 1 -type f | sed 's,^\./,,' | LC_ALL=C sort)
[ -n "$files" ] || {
  echo "sums.sh: nothing in $1 to sum" >&2
  exit 1
}
# shellcheck disable=SC2086
sha256sum -- $files >SHA256SUMS.tmp
mv SHA256SUMS.tmp SHA256SUMS
echo "$1/SHA256SUMS"
