# GARBAGE.COM: runs INTRO.COM as a PC that has run other programs would,
# not as a freshly started DOSBox does: every byte of free conventional
# memory holds garbage, and so do what of the processor's state DOS leaves
# as the caller had it when it starts a program: the high halves of the
# 32-bit registers (ESP's among them), FS and GS, the direction flag, and
# the x87 (rounding toward zero at single precision, three values on its
# stack). It ends with INTRO.COM's exit code. The garbage is the same at
# every run (a 16-bit xorshift generator with a fixed seed). When DOS does
# not load INTRO.COM it ends with 255; when the memory cannot be had, 254.
# The C preprocessor defines i386 as 1; here it names the processor.
#undef i386
#include "exec.inc"
        .code16
        .arch i386
        .arch .387
        .section .start, "ax", @progbits
        .globl _start
_start:
        movw    $stack_top, %sp
        movw    $0x4A00, %ax            # shrink this program's block (ES)
        movw    $0x100, %bx             # to 4 KB
        int     $0x21
        jc      no_memory
        movw    $0x4800, %ax            # ask for too much: BX = largest
        movw    $0xFFFF, %bx
        int     $0x21
        movw    %bx, paragraphs
        movw    $0x4800, %ax            # and take it
        int     $0x21
        jc      no_memory
        movw    %ax, block

        # Fill the block a paragraph at a time.
        movw    $0xACE1, %dx            # the generator's state
        movw    paragraphs, %bp
fill_paragraph:
        movw    %ax, %es
        xorw    %di, %di
        movw    $16, %cx
fill_byte:
        # xorshift: x ^= x << 7; x ^= x >> 9; x ^= x << 8.
        movw    %dx, %bx
        shlw    $7, %bx
        xorw    %bx, %dx
        movw    %dx, %bx
        shrw    $9, %bx
        xorw    %bx, %dx
        movw    %dx, %bx
        shlw    $8, %bx
        xorw    %bx, %dx
        movb    %dl, %es:(%di)
        incw    %di
        loop    fill_byte
        incw    %ax
        decw    %bp
        jnz     fill_paragraph

        movw    block, %es              # given back: INTRO.COM gets it
        movw    $0x4900, %ax
        int     $0x21
        jc      no_memory

        exec_prepare

        # The x87: rounding toward zero, single precision, a stack not empty.
        fninit
        fldcw   control_word
        fld1
        fldpi
        fldz
        # Garbage where DOS leaves the caller's state.
        movw    $0x1234, %ax
        movw    %ax, %fs
        movw    $0x5678, %ax
        movw    %ax, %gs
        movl    $0x9E3779B9, %esi
        movl    $0x7F4A7C15, %edi
        movl    $0xF00DFACE, %ebp
        movl    $0xBEEF0000, %ebx
        movw    $parameters, %bx
        movl    $0xCAFE0000, %ecx
        movl    $0xD00D0000, %edx
        movw    $program, %dx
        movw    %sp, %ax
        movl    $0x5A5A0000, %esp
        movw    %ax, %sp
        movl    $0xDEAD4B00, %eax       # load and run
        std
        int     $0x21

        cld
        exec_returned stack_top, refused
refused:
        movw    $0x4CFF, %ax
        int     $0x21
no_memory:
        movw    $0x4CFE, %ax
        int     $0x21

control_word:
        .word   0x0C7F                  # all masked, single, toward zero
        exec_parameters
paragraphs:
        .word   0
block:
        .word   0
        .fill   512, 1, 0
stack_top:

        .section .note.GNU-stack, "", @progbits
