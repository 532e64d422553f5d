#!/bin/sh
# The arrow checker fails where it claims to: each kind of wrong arrow,
# planted alone in a scratch copy of the sources, makes tools/check-arrows.py
# fail and name the arrow; the copy as it is passes.
#
#   tests/tools/check_arrows.sh SOURCE_DIR
set -u
test_name=check_arrows
. "$(dirname "$0")/../support/processes/scratch.sh"
source_dir=$1

# The files the checker reads: every source, build file and the layer table.
copy="$scratch/sources"
mkdir "$copy"
(cd "$source_dir" &&
  find . \( -name .git -o -name 'build*' -o -name node_modules -o -name dist \
    \) -prune -o -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' \
    -o -name '*.h' -o -name '*.inc' -o -name '*.S' -o -name '*.cmake' \
    -o -name CMakeLists.txt -o -path ./docs/architecture.md \) -print |
  tar -cf - -T -) | (cd "$copy" && tar -xf -) || fail "cannot copy the sources"

check() {
  python3 "$source_dir/tools/check-arrows.py" "$1" 2>&1
}
out=$(check "$copy") || fail "the copy as it is fails: $out"

# A fresh copy of the copy, $planted, to plant one thing in.
fresh() {
  planted="$scratch/planted"
  rm -rf "$planted"
  cp -R "$copy" "$planted"
}

# The checker must fail on $planted, with EXPECTED in what it says.
expect_failure() {
  what=$1 expected=$2
  if out=$(check "$planted"); then
    fail "$what passed"
  fi
  case $out in
    *"$expected"*) ;;
    *) fail "$what: the checker did not say \"$expected\": $out" ;;
  esac
}

# plant WHAT FILE LINE EXPECTED: LINE appended to FILE.
plant() {
  fresh
  mkdir -p "$(dirname "$planted/$2")"
  printf '%s\n' "$3" >>"$planted/$2"
  expect_failure "$1: $2: $3" "$4"
}

# The arrows that passed the checker before, and those that ran the wrong
# way in the sources.
plant "a shared part including a front end" frontends/common/layout.h \
  '#include "frontends/window/drawing.h"' \
  "frontends/common -> frontends/window"
plant "the emulated PC including the programs' layer" platform/pc/machine.h \
  '#include "process/exit_codes.h"' "platform/pc -> process"
plant "the emulated PC's internals including the programs' layer" \
  platform/pc/machine_internal.h '#include "process/command_line.h"' \
  "platform/pc -> process"
plant "the page including the capture tool" frontends/web/play.cpp \
  '#include "capture/run_observer.h"' "frontends/web -> capture"
plant "a build file compiling another folder's source" keys/CMakeLists.txt \
  'target_sources(keys PRIVATE ../frontends/window/scaler.cpp)' \
  "keys -> frontends/window"
plant "a recording including the tool's command line" \
  capture/recordings/recording.h '#include "capture/options.h"' \
  "capture/recordings -> capture"
plant "a recording including the emulated PC" capture/recordings/recording.h \
  '#include "platform/pc/machine.h"' "capture/recordings -> platform/pc"
plant "the picture including the emulated PC" picture/picture.h \
  '#include "platform/pc/machine.h"' "picture -> platform/pc"
# Every way of drawing an arrow.
plant "an include in angle brackets" frontends/terminal/half_blocks.cpp \
  '#include <frontends/window/x11.h>' "frontends/terminal -> frontends/window"
plant "a relative include" frontends/common/layout.cpp \
  '#include "../window/drawing.h"' "frontends/common -> frontends/window"
plant "an include in an assembler file" platform/dos/start.S \
  '#include "process/exit_codes.h"' "platform/dos -> process"
plant "a source named from the root" picture/CMakeLists.txt \
  'target_sources(picture PRIVATE ${PROJECT_SOURCE_DIR}/capture/main.cpp)' \
  "picture -> capture"
plant "another folder added as a subdirectory" files/CMakeLists.txt \
  'add_subdirectory(../keys keys)' "files -> keys"
plant "a target of another folder linked" keys/CMakeLists.txt \
  'target_link_libraries(keys PUBLIC frontend_common)' \
  "keys -> frontends/common: links frontend_common"
plant "a program using what lies above it" frontends/window/x11.cpp \
  '#include "player/options.h"' "frontends/window -> player"
plant "anything using the tests" capture/main.cpp \
  '#include "tests/support/formats/png_file.h"' "capture -> tests"
plant "a folder that the table does not name" newfolder/thing.cpp \
  '#include "picture/picture.h"' "newfolder/thing.cpp: in no folder"

# The table itself: a row whose folder is gone, and a folder whose row is.
# table_edit WHAT SED_SCRIPT EXPECTED: the layer table edited so.
table_edit() {
  fresh
  sed -i "$2" "$planted/docs/architecture.md"
  expect_failure "$1" "$3"
}
table_edit "a row whose folder is gone" '/^| `keys` |/a | `nowhere` | |' \
  "names nowhere/, which does not exist"
table_edit "a folder without its row" '/^| `keys` |/d' \
  "keys/keyboard.h: in no folder"
echo "the checker fails on every planted arrow"
