# SQUEEZE.COM: runs INTRO.COM with only about 32 KB of memory, so that its
# start-up must refuse; ends with INTRO.COM's exit code (255 when it could
# not be run). DOS gives a .COM the largest free block: this program shrinks
# its own block to 4 KB, takes all of the largest free block but 32 KB, and
# then runs INTRO.COM in what is left.
        .code16
        .section .start, "ax", @progbits
        .globl _start
_start:
        movw    $stack_top, %sp
        movw    $0x4A00, %ax            # resize this program's block (ES)
        movw    $0x100, %bx
        int     $0x21
        jc      failed
        movw    $0x4800, %ax            # ask for too much: BX = largest
        movw    $0xFFFF, %bx
        int     $0x21
        subw    $0x800, %bx             # leave 32 KB free
        jbe     failed
        movw    $0x4800, %ax
        int     $0x21
        jc      failed
        movw    %cs, tail_segment
        movw    %cs, fcb1_segment
        movw    %cs, fcb2_segment
        movw    $0x4B00, %ax            # load and run
        movw    $program, %dx
        movw    $parameters, %bx
        int     $0x21
        movw    %cs, %ax                # DOS 2 loses everything but CS:IP
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss
        movw    $stack_top, %sp
        jc      failed
        movw    $0x4D00, %ax            # the child's exit code in AL
        int     $0x21
        movb    $0x4C, %ah
        int     $0x21
failed:
        movw    $0x4CFF, %ax
        int     $0x21

program:
        .asciz  "INTRO.COM"
parameters:
        .word   0                       # the environment: this program's
        .word   tail
tail_segment:
        .word   0
        .word   fcb
fcb1_segment:
        .word   0
        .word   fcb
fcb2_segment:
        .word   0
tail:
        .byte   0, 0x0D
fcb:
        .byte   0
        .ascii  "           "
        .fill   24, 1, 0
        .balign 2
        .fill   512, 1, 0
stack_top:

        .section .note.GNU-stack, "", @progbits
