#!/bin/sh
cd "${1:-.}" || exit 2
# The arrows between the host's folders run from the front ends and tools
# down to the intro and the platform, never back: each line is a folder and
# the folders its sources may not include.
arrows=$(cat <<'RULES'
platform frontends capture player keys picture tests tools bench
picture platform frontends capture player keys tests
keys platform frontends capture player picture tests
process platform frontends capture player keys picture files tests
files platform frontends capture player keys picture process tests
capture frontends player tests
frontends/common capture player tests
frontends/window capture player tests frontends/terminal frontends/web
frontends/terminal capture player tests frontends/window frontends/web
frontends/web player tests frontends/window frontends/terminal
player capture tests
tools tests
bench tests
RULES
)
wrong=$(echo "$arrows" | while read -r folder forbidden; do
  pattern=$(echo "$forbidden" | sed 's/ /|/g')
  grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]+\"($pattern)/" \
    "$folder" --include='*.h' --include='*.cpp' --include='*.inc' 2>/dev/null
done)
# Nor does a build file outside tests/ compile another folder's sources by
# path.
borrowed=$(find . -path ./tests -prune -o -path './build*' -prune -o \
             -path ./node_modules -prune -o -name CMakeLists.txt -print |
           xargs grep -nE '\$\{PROJECT_SOURCE_DIR\}/[A-Za-z_/]+\.(cpp|S|c)' \
             2>/dev/null)
if [ -n "$wrong$borrowed" ]; then
  echo "includes or sources that run the wrong way:"
  [ -n "$wrong" ] && echo "$wrong"
  [ -n "$borrowed" ] && echo "$borrowed"
  exit 1
fi
echo "the host's folders include only what lies below them"
