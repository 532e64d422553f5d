#!/bin/sh
# The DOS build's link-time checks: in the DOS build folder DIR, a program
# whose code, data, heap and stack exceed the 64 KB segment, and one with a
# static constructor, must each fail to link with the check's message.
#   tests/platform/dos/link_checks.sh DIR
dir=${1:?usage: link_checks.sh DOS_BUILD_DIR}
status=0
check() {
  target=$1
  message=$2
  if out=$(cmake --build "$dir" --target "$target" 2>&1); then
    echo "FAIL: $target linked"
    status=1
  elif echo "$out" | grep -qF "$message"; then
    echo "ok: $target: $message"
  else
    echo "FAIL: $target did not link, but without \"$message\":"
    echo "$out"
    status=1
  fi
}
check OVERFLOW.COM.elf "code, data, heap and stack exceed the 64 KB segment"
check CTOR.COM.elf "a static constructor would never run"
exit $status
