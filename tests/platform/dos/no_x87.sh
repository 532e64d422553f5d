#!/bin/sh
# INTRO.COM needs no coprocessor: the disassembly of its code (the linked
# ELF, 16-bit code as a real-mode processor decodes it) holds no x87
# instruction: no mnemonic of the x87's (all begin with f) and no WAIT.
#   tests/platform/dos/no_x87.sh INTRO.COM.elf
elf=${1:?usage: no_x87.sh INTRO.COM.elf}
mnemonics=$(objdump -d -M i8086 "$elf" | awk -F'\t' 'NF >= 3 { split($3, w, " "); print w[1] }') || exit 1
# A disassembly that found nothing proves nothing.
if ! echo "$mnemonics" | grep -qx int; then
  echo "FAIL: no code disassembled in $elf"
  exit 1
fi
x87=$(echo "$mnemonics" | grep -E '^(f[a-z0-9]*|wait)$' | grep -vxE 'fs|fs:' | sort | uniq -c)
if [ -n "$x87" ]; then
  echo "FAIL: x87 instructions in $elf:"
  echo "$x87"
  exit 1
fi
echo "ok: $(echo "$mnemonics" | wc -l) instructions, none of the x87's"
