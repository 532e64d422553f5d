#!/bin/sh
# The release made twice from the same builds is the same release: the
# release's own script (tools/release/assemble.sh, which make release runs)
# writes it again into a folder of the test's own, and every file there is
# byte for byte the one make release wrote (the package, the zips, the
# page, the sources, SHA256SUMS), so nothing of the moment it was made
# gets in.
#
#   tests/tools/release/reproducible.sh RELEASE_DIR SOURCE_DIR PACKAGE_BUILD
#     WEB_DIR WEB_BUILD DOS_BUILD
set -u
release=$1
source_dir=$2
test_name=reproducible
. "$(dirname "$0")/../../support/processes/scratch.sh"
again=$scratch/again
"$source_dir/tools/release/assemble.sh" "$again" "$3" "$4" "$5" "$6" ||
  fail "tools/release/assemble.sh failed"
first=$(cd "$release" && ls | LC_ALL=C sort)
second=$(cd "$again" && ls | LC_ALL=C sort)
[ "$first" = "$second" ] || fail "the second release holds:
$second
the first:
$first"
for file in $first; do
  cmp "$release/$file" "$again/$file" || fail "$file differs the second time"
done
echo "reproducible: $(echo "$first" | wc -l) files the same twice"
