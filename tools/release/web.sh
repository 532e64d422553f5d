#!/bin/sh
# Writes the browser build's folder as OUT_DIR/morv-intro-VERSION-web.zip,
# one folder morv-intro-VERSION-web/ to put on any static web server as it
# is; its files dated as the release, so the same folder gives the same
# zip.
#
#   tools/release/web.sh WEB_DIR OUT_DIR
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
web=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
[ -f "$web/index.html" ] || {
  echo "web.sh: no $web/index.html (make web builds it)" >&2
  exit 1
}
name=morv-intro-$("$source_dir/tools/version.sh")-web
date=$("$source_dir/tools/version.sh" --date)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$web" "$work/$name"
find "$work/$name" -exec touch -d "$date" {} +
rm -f "$out/$name.zip"
(cd "$work" && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X -9 "$out/$name.zip" -@)
echo "$out/$name.zip"
