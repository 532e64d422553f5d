#!/bin/sh
# Writes the Debian package of a Release build for this machine's
# architecture, OUT_DIR/morv-intro_VERSION_ARCH.deb, with Debian's own
# tools: both programs in /usr/bin, their man pages gzipped, the desktop
# entry, icons at 16 to 256 pixels drawn by make-icons from the baked logo
# as morv-intro-capture records it (the whole logo, and its "'94" below 48
# pixels), the AppStream metadata, the copyright (DEP-5) and the changelog;
# the dependencies worked out by dpkg-shlibdeps from the programs. Nothing
# of the tests or tools. It prints the package's path.
#
#   tools/release/deb.sh BUILD_DIR OUT_DIR
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
package=morv-intro
# The AppStream id, which names the desktop entry, the icons and the
# metadata.
app_id=org.example.morv_intro
# The icons: from 48 pixels up the whole logo (columns 13 to 297, rows 34
# to 121 of the picture at retrace 480), below that its "'94" (from column
# 205), each as X Y WIDTH HEIGHT for make-icons, which fits it into the
# square over the backdrop.
icon_logo="13 34 285 88"
icon_logo_sizes="48 64 128 256"
icon_mark="205 34 93 88"
icon_mark_sizes="16 22 24 32"

for program in morv-intro morv-intro-capture make-icons; do
  [ -x "$build/$program" ] || {
    echo "deb.sh: no $build/$program (make release builds it)" >&2
    exit 1
  }
done
version=$("$source_dir/tools/version.sh")
date=$("$source_dir/tools/version.sh" --date)
arch=$(dpkg --print-architecture)
# The files' times in the package are the release's (dpkg-deb reads it),
# so the same build gives the same package.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(date -u -d "$date" +%s)}
export SOURCE_DATE_EPOCH

umask 022
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/debian/$package
doc=$root/usr/share/doc/$package

# The programs and their man pages, as `cmake --install` puts them; the
# programs stripped of their symbols and the notes no one reads (as
# Debian's dh_strip does), the pages gzipped as Debian keeps them.
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
strip --remove-section=.comment --remove-section=.note \
  "$root/usr/bin/morv-intro" "$root/usr/bin/morv-intro-capture"
gzip -9n "$root"/usr/share/man/man1/*.1

install -D -m 644 "$source_dir/packaging/$app_id.desktop" \
  "$root/usr/share/applications/$app_id.desktop"
mkdir -p "$root/usr/share/metainfo"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$date/" \
  "$source_dir/packaging/$app_id.metainfo.xml.in" \
  >"$root/usr/share/metainfo/$app_id.metainfo.xml"

# The icons, from the picture the intro shows at retrace 480 over its
# backdrop, the picture at retrace 0, before the logo shows.
for retrace in 0 480; do
  "$build/morv-intro-capture" --key-at 500 --out "$work/still" \
    --png $retrace >/dev/null
done
# shellcheck disable=SC2086
"$build/make-icons" "$work/still/retrace-000480.png" \
  "$work/still/retrace-000000.png" $icon_logo "$work/icons" $icon_logo_sizes
# shellcheck disable=SC2086
"$build/make-icons" "$work/still/retrace-000480.png" \
  "$work/still/retrace-000000.png" $icon_mark "$work/icons" $icon_mark_sizes
for size in $icon_mark_sizes $icon_logo_sizes; do
  install -D -m 644 "$work/icons/$size.png" \
    "$root/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png"
done

# A desktop entry or metadata that their validators refuse is not shipped.
desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net --no-color \
  "$root/usr/share/metainfo/$app_id.metainfo.xml" >"$work/appstream.out" ||
  { cat "$work/appstream.out" >&2; exit 1; }

install -D -m 644 "$source_dir/packaging/debian/copyright" "$doc/copyright"
# The changelog: one entry, for this version, dated as the release. The
# package is Debian-native (its version has no Debian revision), so the
# file is changelog.gz.
mkdir -p "$work/debian"
cat >"$work/debian/changelog" <<EOF
$package ($version) unstable; urgency=medium

  * Release $version.

 -- $(sed -n 's/^Maintainer: //p' "$source_dir/packaging/debian/control")  $(date -u -R -d "$date")
EOF
gzip -9n <"$work/debian/changelog" >"$doc/changelog.gz"

# The control file, from debian/control and the changelog, with the
# libraries' packages that the programs need.
cp "$source_dir/packaging/debian/control" "$work/debian/control"
(
  cd "$work"
  dpkg-shlibdeps -Tdebian/substvars "debian/$package/usr/bin/morv-intro" \
    "debian/$package/usr/bin/morv-intro-capture"
  mkdir -p "debian/$package/DEBIAN"
  dpkg-gencontrol -p"$package" -P"debian/$package" -Tdebian/substvars
  cd "debian/$package"
  find usr -type f | LC_ALL=C sort | xargs md5sum >DEBIAN/md5sums
  chmod 644 DEBIAN/md5sums
)

deb=$out/${package}_${version}_$arch.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
