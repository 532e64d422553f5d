#!/bin/sh
# The source archive as a person gets it: one folder morv-intro-VERSION/,
# every file git tracks in it (the kept runs, the browser tests' package
# files, the README's pictures: what the build and the tests need), and,
# unpacked where there is no git, `make build` builds both programs there,
# which give the version, and the format check finds the sources itself.
#
#   tests/tools/release/sources.sh RELEASE_DIR VERSION SOURCE_DIR
set -u
release=$1
version=$2
source_dir=$3
test_name=sources
. "$(dirname "$0")/../../support/processes/scratch.sh"
name=morv-intro-$version
archive=$release/$name.tar.gz
[ -f "$archive" ] || fail "no $archive"

listed=$(tar -tzf "$archive") || fail "tar cannot read $archive"
outside=$(echo "$listed" | grep -v "^$name/" || true)
[ -z "$outside" ] || fail "files outside $name/: $outside"
echo "$listed" | grep -q "/\.git/" && fail "the archive holds .git"
# Files 0644 or 0755 and folders 0755: nothing that others may write.
modes=$(tar -tvzf "$archive" | awk '{ print substr($1, 1, 10) }' | LC_ALL=C sort -u)
odd=$(echo "$modes" | grep -vx -e '-rw-r--r--' -e '-rwxr-xr-x' -e 'drwxr-xr-x' || true)
[ -z "$odd" ] || fail "modes other than 0644, 0755: $odd"
tracked_sources=""
if git -C "$source_dir" rev-parse -q --verify HEAD >/dev/null 2>&1; then
  echo "$listed" | LC_ALL=C sort >"$scratch/listed"
  missing=$(git -C "$source_dir" ls-tree -r --name-only HEAD |
    sed "s,^,$name/," | LC_ALL=C sort | LC_ALL=C comm -23 - "$scratch/listed")
  [ -z "$missing" ] || fail "tracked but not in the archive: $missing"
  tracked_sources=$(git -C "$source_dir" ls-tree -r --name-only HEAD |
    grep -c '\.\(cpp\|h\)$')
fi
for kept in tests/capture/fixtures/runs.txt tools/web/package.json \
  tools/web/package-lock.json LICENSE Makefile CMakeLists.txt; do
  echo "$listed" | grep -qx "$name/$kept" || fail "no $kept in the archive"
done

# Unpacked with nothing above it that git could take for its repository.
tree=$scratch/$name
tar -xzf "$archive" -C "$scratch" || fail "tar -x failed"
export GIT_CEILING_DIRECTORIES=$scratch
[ "$("$tree/tools/version.sh")" = "$version" ] ||
  fail "tools/version.sh there says $("$tree/tools/version.sh")"
format=$("$tree/tools/check-format.sh" "$tree") ||
  fail "the format check failed there: $format"
case $format in
  "all "*" sources formatted") ;;
  *) fail "the format check there: $format" ;;
esac
# It looked at every C++ file git tracks.
[ -z "$tracked_sources" ] || [ "$format" = "all $tracked_sources sources formatted" ] ||
  fail "the format check there: $format; git tracks $tracked_sources"
# JOBS as the test's share of the cores (ctest's PROCESSORS).
(cd "$tree" && make build JOBS="${SOURCES_JOBS:-4}") >"$scratch/make.log" 2>&1 ||
  { tail -40 "$scratch/make.log" >&2; fail "make build failed in the unpacked sources"; }
expect_versions "$tree/build" "$version"
echo "sources: $name.tar.gz builds with make build, version $version; $format"
