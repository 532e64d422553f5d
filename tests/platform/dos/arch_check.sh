#!/bin/sh
# The start-up's 8086 part is checked where it is built: start.S as it is
# assembles, an 8086 instruction planted into the part before its
# .arch i386 (after the colour VGA check) assembles there too, and any
# later processor's instruction planted there is refused on its line:
# 80186 ones (a shift by a count other than 1 or CL, a push of an
# immediate, LEAVE), 80386 ones (MOVZX, FS, a 32-bit register) and the
# x87's.
#   tests/platform/dos/arch_check.sh SOURCE_DIR
src=${1:?usage: arch_check.sh SOURCE_DIR}/platform/dos/start.S
test_name=arch_check
. "$(dirname "$0")/../../support/processes/scratch.sh"
assemble() {
  gcc -m16 -c -o "$scratch/start.o" "$1" 2>&1
}
out=$(assemble "$src") || fail "start.S does not assemble as it is:
$out"
line=$(grep -n '^colour_vga:$' "$src" | cut -d: -f1)
[ -n "$line" ] || fail "no colour_vga: in $src"
planted=$((line + 1))
status=0
plant() {
  awk -v at="$line" -v add="        $1" \
    '{ print } NR == at { print add }' "$src" > "$scratch/planted.S"
}
# An 8086's instruction there assembles: the place takes code.
plant 'shlw %cl, %ax'
out=$(assemble "$scratch/planted.S") ||
  fail "an 8086 instruction planted there did not assemble:
$out"
for instruction in 'shlw $4, %ax' 'pushw $1' 'leave' 'movzbw %al, %ax' \
    'movw %ax, %fs' 'movl %eax, %ebx' 'fninit'; do
  plant "$instruction"
  if out=$(assemble "$scratch/planted.S"); then
    echo "FAIL: $instruction assembled in the 8086 part"
    status=1
  elif ! echo "$out" | grep -q "planted.S:$planted: Error"; then
    echo "FAIL: with $instruction planted, another line failed:"
    echo "$out"
    status=1
  else
    echo "ok: $instruction refused"
  fi
done
exit $status
