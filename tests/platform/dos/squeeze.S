# SQUEEZE.COM N: runs INTRO.COM in a block of exactly N paragraphs (N given
# in decimal on the command line), and ends with INTRO.COM's exit code.
# DOS gives a .COM the largest free block: this program shrinks its own
# block to 4 KB, sets aside a small hole for the copy of the environment
# that DOS makes for the program it runs (the first block that fits), takes
# all of the largest free block but N paragraphs, gives the hole back and
# runs INTRO.COM in what is left. When DOS does not load INTRO.COM it says
# so, with DOS's error code, and ends with 255; when it cannot arrange the
# memory, with 254.
#include "exec.inc"
        .code16
        .section .start, "ax", @progbits
        .globl _start
_start:
        movw    $stack_top, %sp
        # N from the command tail (PSP 81h on): digits, spaces skipped.
        movw    $0x81, %si
        xorw    %bx, %bx
next_digit:
        lodsb
        cmpb    $' ', %al
        je      next_digit
        subb    $'0', %al
        cmpb    $9, %al
        ja      parsed
        imulw   $10, %bx, %bx
        movzbw  %al, %ax
        addw    %ax, %bx
        jmp     next_digit
parsed:
        movw    %bx, wanted
        testw   %bx, %bx
        jz      no_memory
        movw    $0x4A00, %ax            # resize this program's block (ES)
        movw    $0x100, %bx
        int     $0x21
        jc      no_memory
        movw    $0x4800, %ax            # the hole for the environment
        movw    $0x40, %bx
        int     $0x21
        jc      no_memory
        movw    %ax, hole
        movw    $0x4800, %ax            # ask for too much: BX = largest
        movw    $0xFFFF, %bx
        int     $0x21
        # All of it but N paragraphs and the arena header of the rest.
        subw    wanted, %bx
        jbe     no_memory
        decw    %bx
        jz      no_memory
        movw    $0x4800, %ax
        int     $0x21
        jc      no_memory
        movw    hole, %es               # give the hole back
        movw    $0x4900, %ax
        int     $0x21
        jc      no_memory
        exec_prepare
        movw    $0x4B00, %ax            # load and run
        movw    $program, %dx
        movw    $parameters, %bx
        int     $0x21
        exec_returned stack_top, refused

        # DOS's error code (AX) as two decimal digits in the message.
refused:
        aam
        addw    $0x3030, %ax
        movb    %ah, error_digits
        movb    %al, error_digits + 1
        movw    $0x4000, %ax
        movw    $1, %bx
        movw    $refused_end - refused_text, %cx
        movw    $refused_text, %dx
        int     $0x21
        movw    $0x4CFF, %ax
        int     $0x21
no_memory:
        movw    $0x4CFE, %ax
        int     $0x21

refused_text:
        .ascii  "DOS did not load INTRO.COM: error "
error_digits:
        .ascii  "00\r\n"
refused_end:
        exec_parameters
wanted:
        .word   0
hole:
        .word   0
        .fill   512, 1, 0
stack_top:

        .section .note.GNU-stack, "", @progbits
