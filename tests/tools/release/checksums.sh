#!/bin/sh
# The release's folder as make release writes it, and its SHA256SUMS as a
# person checks it: the five files of the release, each named by the
# version (the package, the web zip, the page as one file, the DOS
# archive, the sources) and nothing else; `sha256sum -c` passes there,
# every one of them is listed once, and a file changed by one byte fails
# the check. The web zip holds one folder, named as the zip.
#
#   tests/tools/release/checksums.sh RELEASE_DIR VERSION
set -u
release=$1
version=$2
test_name=checksums
. "$(dirname "$0")/../../support/processes/scratch.sh"
[ -f "$release/SHA256SUMS" ] || fail "no $release/SHA256SUMS"
arch=$(dpkg --print-architecture)
expected=$(printf '%s\n' "morv-intro_${version}_$arch.deb" \
  "morv-intro-$version-web.zip" "morv-intro-$version.html" \
  "morv-intro-$version-dos.zip" "morv-intro-$version.tar.gz" | LC_ALL=C sort)
(cd "$release" && sha256sum --strict -c SHA256SUMS) || fail "sha256sum -c failed"

listed=$(sed 's/^[0-9a-f]\{64\}  //' "$release/SHA256SUMS" | LC_ALL=C sort)
present=$(cd "$release" && find . -maxdepth 1 -type f ! -name SHA256SUMS |
  sed 's,^\./,,' | LC_ALL=C sort)
[ "$listed" = "$present" ] ||
  fail "SHA256SUMS lists:
$listed
the folder holds:
$present"
[ "$present" = "$expected" ] ||
  fail "the release holds:
$present
not the five files:
$expected"

web=morv-intro-$version-web
entries=$(unzip -Z1 "$release/$web.zip") || fail "unzip cannot read $web.zip"
outside=$(echo "$entries" | grep -v "^$web/" || true)
[ -z "$outside" ] || fail "$web.zip holds files outside $web/: $outside"
echo "$entries" | grep -qx "$web/index.html" || fail "no $web/index.html"
head -c 15 "$release/morv-intro-$version.html" | grep -qi '<!doctype html' ||
  fail "morv-intro-$version.html is not a page"

# A copy with one byte of its first file changed.
cp -R "$release" "$scratch/copy"
first=$(echo "$listed" | head -1)
byte=$(od -An -tu1 -j100 -N1 "$scratch/copy/$first" | tr -d ' ')
# shellcheck disable=SC2059
printf "\\$(printf '%03o' $(((byte + 1) % 256)))" |
  dd of="$scratch/copy/$first" bs=1 seek=100 conv=notrunc 2>/dev/null
cmp -s "$release/$first" "$scratch/copy/$first" && fail "could not change $first"
if (cd "$scratch/copy" && sha256sum --quiet -c SHA256SUMS) >/dev/null 2>&1; then
  fail "a changed $first still passes"
fi
echo "checksums: $(echo "$listed" | wc -l) files verify"
