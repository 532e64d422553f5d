#!/bin/sh
# The Debian package as a person gets it: exactly the files it must hold
# (the programs, their gzipped man pages, the desktop entry, an icon at
# each size, the AppStream metadata, the copyright and the changelog;
# nothing of the tests or tools), none that an installed package has
# already, no error or warning from lintian, a desktop entry and metadata
# their validators pass, a dependency on the package of every library the
# programs load, and its programs, unpacked, give the package's version,
# render their man pages and play the kept runs.
#
#   tests/tools/release/package.sh RELEASE_DIR VERSION
set -u
release=$1
version=$2
here=$(cd "$(dirname "$0")" && pwd)
test_name=package
. "$here/../../support/processes/scratch.sh"
for program in dpkg-deb lintian desktop-file-validate appstreamcli groff; do
  command -v $program >/dev/null 2>&1 || {
    echo "package: no $program (tools/install-deps.sh release test)" >&2
    exit 77
  }
done

deb=$release/morv-intro_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb"
id=org.example.morv_intro
icon_sizes="16 22 24 32 48 64 128 256"

# Its files, directories left out.
found=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort)
expected=$(
  {
    echo ./usr/bin/morv-intro
    echo ./usr/bin/morv-intro-capture
    echo ./usr/share/man/man1/morv-intro.1.gz
    echo ./usr/share/man/man1/morv-intro-capture.1.gz
    echo ./usr/share/applications/$id.desktop
    for size in $icon_sizes; do
      echo ./usr/share/icons/hicolor/${size}x$size/apps/$id.png
    done
    echo ./usr/share/metainfo/$id.metainfo.xml
    echo ./usr/share/doc/morv-intro/copyright
    echo ./usr/share/doc/morv-intro/changelog.gz
  } | LC_ALL=C sort
)
[ "$found" = "$expected" ] ||
  fail "holds:
$found
expected:
$expected"

[ "$(dpkg-deb -f "$deb" Package)" = morv-intro ] || fail "not named morv-intro"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  fail "version $(dpkg-deb -f "$deb" Version), not $version"

# lintian: errors and warnings fail; its other findings are shown.
lintian --fail-on error,warning "$deb" >"$scratch/lintian" 2>&1 ||
  { cat "$scratch/lintian" >&2; fail "lintian found errors or warnings"; }
grep -v 'running with root privileges' "$scratch/lintian" || true

root=$scratch/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
desktop=$root/usr/share/applications/$id.desktop
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
desktop-file-validate "$desktop" || fail "desktop-file-validate refused $id.desktop"
appstreamcli validate --no-net --no-color "$metainfo" ||
  fail "appstreamcli refused the metadata"
grep -qx 'Exec=morv-intro --window' "$desktop" || fail "the entry does not run intro --window"
grep -qx 'Terminal=false' "$desktop" || fail "the entry asks for a terminal"
grep -qx "Icon=$id" "$desktop" || fail "the entry's icon is not $id"
# Among the games, as the README says: the main category Game.
grep -Eqx 'Categories=(.*;)?Game(;.*)?;?' "$desktop" ||
  fail "the entry is not among the games: $(grep '^Categories=' "$desktop")"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not launch $id.desktop"
grep -Eq "<release version=\"$version\" date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\"" "$metainfo" ||
  fail "the metadata has no release $version with its date"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$root/usr/share/doc/morv-intro/copyright" || fail "the copyright is not DEP-5"
# Every license a Files paragraph names has a paragraph of its own with
# its text (a License line of one word, then indented lines).
copyright=$root/usr/share/doc/morv-intro/copyright
named=$(awk '/^Files:/ { files = 1 } /^$/ { files = 0 }
  files && /^License:/ { print $2 }' "$copyright" | LC_ALL=C sort -u)
[ -n "$named" ] || fail "the copyright names no license"
for license in $named; do
  awk -v name="$license" '
    /^$/ { inFiles = 0; body = 0 }
    /^Files:/ { inFiles = 1 }
    !inFiles && $0 == "License: " name { body = 1; next }
    body && /^ / { text++ }
    END { exit text > 0 ? 0 : 1 }' "$copyright" ||
    fail "the copyright names $license but has no License paragraph with its text"
done
# Nothing of the build's time in the package: each gzip within it (the man
# pages, the changelog) carries no time and no name (gzip -n), as the
# release's date stands for them.
for gz in $(cd "$root" && find . -name '*.gz' | LC_ALL=C sort); do
  header=$(od -An -tx1 -N8 "$root/$gz" | tr -d ' \n')
  case $header in
    1f8b080000000000) ;;
    *) fail "$gz carries a time or a name in its gzip header ($header)" ;;
  esac
done
zcat "$root/usr/share/doc/morv-intro/changelog.gz" | head -1 |
  grep -q "^morv-intro ($version) " || fail "the changelog is not of $version"
# Each icon is a PNG of its size: the signature, then IHDR's width and
# height as big-endian words.
for size in $icon_sizes; do
  icon=$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png
  head=$(od -An -tx1 -N24 "$icon" | tr -d ' \n')
  dims=$(printf '%08x%08x' "$size" "$size")
  case $head in
    89504e470d0a1a0a????????49484452$dims) ;;
    *) fail "the ${size}x$size icon is not a $size x $size PNG" ;;
  esac
done

# It installs beside what is installed: none of its files belongs to
# another package (as intro.1 does to manpages).
owned=$(echo "$found" | sed 's,^\.,,' | xargs dpkg -S 2>/dev/null |
  grep -v '^morv-intro:' || true)
[ -z "$owned" ] || fail "files another package has: $owned"

# Every library the programs load comes from a package it depends on.
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for program in morv-intro morv-intro-capture; do
  for library in $(objdump -p "$root/usr/bin/$program" | awk '$1 == "NEEDED" { print $2 }'); do
    path=$(ldconfig -p | awk -v lib="$library" '$1 == lib { print $NF; exit }')
    [ -n "$path" ] || fail "$program needs $library, which is not installed"
    owner=$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -1 | cut -d: -f1)
    [ -n "$owner" ] || owner=$(dpkg -S "$path" 2>/dev/null | head -1 | cut -d: -f1)
    echo "$depends" | grep -qx "$owner" ||
      fail "$program needs $library of $owner, which Depends ($depends) lacks"
  done
done

# The programs as installed: their version, their man pages, the kept runs.
expect_versions "$root/usr/bin" "$version"
for program in morv-intro morv-intro-capture; do
  page=$program.1.gz
  zcat "$root/usr/share/man/man1/$page" | groff -man -Tascii -P-cbou 2>&1 |
    grep -Eq "^ +$program +- +[a-z]" || fail "$page renders no NAME line of $program"
done
"$here/../../capture/frame_fixtures.sh" "$root/usr/bin/morv-intro-capture" ||
  fail "the packaged morv-intro-capture does not play the kept runs"
echo "package: $(basename "$deb"), its $(echo "$found" | wc -l) files as expected"
