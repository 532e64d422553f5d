#!/bin/sh
# The intro's modules may include only <stdint.h>, the platform interface and
# each other: nothing of the host, so another backend can stand under them.
cd "${1:-.}" || exit 2
bad=$(grep -nE '^[[:space:]]*#[[:space:]]*include' intro/*.* vga/*.* glyphs/*.* \
        glyphs/resources/*.h glyphs/resources/*.cpp pacing/*.* 2>/dev/null |
      grep -vE '#[[:space:]]*include[[:space:]]+(<stdint\.h>|"platform/platform\.h"|"(intro|vga|glyphs|pacing)/[A-Za-z0-9_/]+\.h")')
if [ -n "$bad" ]; then
  echo "host includes in the intro's modules:"
  echo "$bad"
  exit 1
fi
echo "intro modules include only the platform interface"
