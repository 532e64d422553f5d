# Start-up of INTRO.COM. DOS loads a .COM at offset 100h of one segment with
# CS = DS = ES = SS and SP near the top of what it gave the program; it does
# not clear .bss. This stub checks that the program got its segment up to the
# top of its stack, refuses with "Out of memory..." and exit code 2 when it
# did not, then clears .bss, moves the stack to its own 4 KB (with the high
# half of ESP cleared, since the C++ code addresses the stack through ESP),
# loads FS with the video window's segment, puts the x87 (which the wave
# tables use) in its initial state and enters C++ with a 32-bit call.
        .code16
        .section .start, "ax", @progbits
        .globl _start
_start:
        cld
        # PSP offset 2: the paragraph just past the program's memory.
        movw    2, %ax
        movw    %cs, %dx
        subw    %dx, %ax
        cmpw    $0x1000, %ax
        jae     enough
        shlw    $4, %ax
        cmpw    $__stack_top, %ax
        jae     enough
        movw    $0x4000, %ax
        movw    $1, %bx
        movw    $out_of_memory_end - out_of_memory, %cx
        movw    $out_of_memory, %dx
        int     $0x21
        movw    $0x4C02, %ax
        int     $0x21

enough:
        movl    $__stack_top, %esp
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movw    $0xA000, %ax
        movw    %ax, %fs
        fninit
        calll   DosMain

out_of_memory:
        .ascii  "Out of memory...\r\n"
out_of_memory_end:

        # No executable stack wanted: the stack is plain data.
        .section .note.GNU-stack, "", @progbits
