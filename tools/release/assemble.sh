#!/bin/sh
# Writes the whole release into OUT_DIR, emptied first, from the builds it
# is made of: the Debian package (kept only when lintian finds no error in
# it), the browser build's folder as a zip, the page as one file, the DOS
# archive, the sources, and SHA256SUMS of them all. `make release` makes
# the builds, then runs this; the release's tests run it once more and
# find the same bytes.
#
#   tools/release/assemble.sh OUT_DIR PACKAGE_BUILD WEB_DIR WEB_BUILD DOS_BUILD
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out=$1
package_build=$2
web_dir=$3
web_build=$4
dos_build=$5
version=$("$here/../version.sh")
rm -rf "$out"
mkdir -p "$out"
deb=$("$here/deb.sh" "$package_build" "$out")
lintian --fail-on error "$deb" || {
  rm -f "$deb"
  exit 1
}
"$here/web.sh" "$web_dir" "$out" >/dev/null
# The page as one self-contained .html file, to open from disk.
cp "$web_build/morv-intro.html" "$out/morv-intro-$version.html"
# The archive for DOS users, as the DOS build writes it.
cp "$(cat "$dos_build/dos-archive.name")" "$out/"
"$here/sources.sh" "$out" >/dev/null
"$here/sums.sh" "$out" >/dev/null
