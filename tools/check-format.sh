#!/bin/sh
# Every C++ file the project tracks is formatted with the root .clang-format.
cd "${1:-.}" || exit 2
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null)
[ -n "$files" ] || { echo "no tracked sources (not a git checkout?)"; exit 0; }
bad=""
for f in $files; do
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad="$bad $f"
done
if [ -n "$bad" ]; then
  echo "not formatted with .clang-format (run 'make format'):$bad"
  exit 1
fi
echo "all sources formatted"
