#!/bin/sh
# The release's SHA256SUMS as a person checks it: `sha256sum -c` passes in
# the release's folder, every other file there is listed once, and a
# file changed by one byte fails the check.
#
#   tests/tools/release/checksums.sh RELEASE_DIR
set -u
release=$1
test_name=checksums
. "$(dirname "$0")/../../support/processes/scratch.sh"
[ -f "$release/SHA256SUMS" ] || fail "no $release/SHA256SUMS"
(cd "$release" && sha256sum --strict -c SHA256SUMS) || fail "sha256sum -c failed"

listed=$(sed 's/^[0-9a-f]\{64\}  //' "$release/SHA256SUMS" | LC_ALL=C sort)
present=$(cd "$release" && find . -maxdepth 1 -type f ! -name SHA256SUMS |
  sed 's,^\./,,' | LC_ALL=C sort)
[ "$listed" = "$present" ] ||
  fail "SHA256SUMS lists:
$listed
the folder holds:
$present"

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
