#!/bin/sh
# Prints the project's version, the one of project(... VERSION X.Y.Z) in
# the top-level CMakeLists.txt: the one place it is written. The programs'
# --version, the man pages, the release's file names, the package, the
# AppStream release and the DOS archive's FILE_ID.DIZ all take it from
# there. It reads the file itself, so it works in an unpacked source
# archive, where there is no git.
#
#   tools/version.sh [--date] [SOURCE_DIR]
#
# --date prints the release's date instead (YYYY-MM-DD, UTC): that of
# SOURCE_DATE_EPOCH when it is set, else of the commit checked out, else
# (an unpacked source archive) the time CMakeLists.txt was last changed,
# which the archive keeps as the commit's.
set -e
what=version
if [ "${1:-}" = --date ]; then
  what=date
  shift
fi
dir=${1:-$(dirname "$0")/..}
if [ $what = date ]; then
  if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    seconds=$SOURCE_DATE_EPOCH
  elif [ -e "$dir/.git" ] &&
    seconds=$(git -C "$dir" log -1 --format=%ct 2>/dev/null) &&
    [ -n "$seconds" ]; then
    :
  else
    seconds=$(stat -c %Y "$dir/CMakeLists.txt")
  fi
  date -u -d "@$seconds" +%F
  exit
fi
version=$(sed -n 's/^project([^)]* VERSION \([0-9][0-9.]*\)[ )].*/\1/p' \
  "$dir/CMakeLists.txt")
if [ -z "$version" ]; then
  echo "version.sh: no project(... VERSION X.Y.Z) in $dir/CMakeLists.txt" >&2
  exit 1
fi
echo "$version"
