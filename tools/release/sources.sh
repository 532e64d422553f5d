#!/bin/sh
# Writes the sources as OUT_DIR/morv-intro-VERSION.tar.gz, one folder
# morv-intro-VERSION/ that builds and passes `make test` where there is no
# git. In a git checkout it is `git archive` of the commit checked out
# (everything tracked: the kept runs under tests/capture/fixtures, the
# browser tests' package.json and lock, media/); elsewhere (an unpacked
# source archive) the files of the tree, less what a build or an install
# leaves there (the build folders, dist/, node_modules/).
#
#   tools/release/sources.sh OUT_DIR
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
name=morv-intro-$("$source_dir/tools/version.sh")
archive=$out/$name.tar.gz
if [ -e "$source_dir/.git" ] && git -C "$source_dir" rev-parse -q --verify HEAD >/dev/null; then
  if [ -n "$(git -C "$source_dir" status --porcelain --untracked-files=no)" ]; then
    echo "sources.sh: changes not committed are not in $name.tar.gz" >&2
  fi
  # Files 0644 and 0755, folders 0755, whatever git's own umask.
  git -C "$source_dir" -c tar.umask=0022 archive --format=tar \
    --prefix="$name/" HEAD |
    gzip -9n >"$archive.tmp"
else
  date=$("$source_dir/tools/version.sh" --date)
  (cd "$source_dir" && tar --create --sort=name --owner=0 --group=0 \
    --numeric-owner --mtime="$date" --mode=go-w --exclude=./.git \
    --exclude='./build*' --exclude=./dist --exclude=./out \
    --exclude=node_modules --exclude='*.swp' \
    --transform="s,^\.,$name," .) | gzip -9n >"$archive.tmp"
fi
mv "$archive.tmp" "$archive"
echo "$archive"
