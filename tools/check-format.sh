#!/bin/sh
# Every C++ file of the project is formatted with the root .clang-format:
# the files git tracks in a checkout, else (an unpacked source archive) the
# tree's own, less what a build or an install leaves there. With --fix
# (make format) it formats them instead.
#
#   tools/check-format.sh [DIR] [--fix]
cd "${1:-.}" || exit 2
if [ -e .git ] && git rev-parse -q --verify HEAD >/dev/null 2>&1; then
  files=$(git ls-files '*.cpp' '*.h')
else
  files=$(find . \( -name '.git' -o -name 'build*' -o -name dist \
    -o -name node_modules \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) \
    -print | sed 's,^\./,,' | LC_ALL=C sort)
fi
[ -n "$files" ] || { echo "no C++ sources found in $(pwd)"; exit 1; }
if [ "${2:-}" = --fix ]; then
  # shellcheck disable=SC2086
  exec clang-format -i $files
fi
bad=""
n=0
for f in $files; do
  n=$((n + 1))
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad="$bad $f"
done
if [ -n "$bad" ]; then
  echo "not formatted with .clang-format (run 'make format'):$bad"
  exit 1
fi
echo "all $n sources formatted"
