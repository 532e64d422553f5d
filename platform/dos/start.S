# Start-up of INTRO.COM. DOS loads a .COM at offset 100h of one segment with
# CS = DS = ES = SS and SP near the top of what it gave the program; it does
# not clear .bss. The program is 386 code, but an 8086 or an 80286 must get
# as far as the intro's refusals and its processor question, so everything
# up to them is 8086 code (the assembler refuses any later instruction
# there): the check that the program got its segment up to the top of its
# stack ("Out of memory..." and exit code 2 when it did not), the stack
# moved to its own 4 KB, .bss cleared, then the intro's first two checks as
# RunIntro makes them, with the intro's own texts: a colour VGA ("ERROR:"
# and the message, the closing text, exit code 1), and the processor class
# from FLAGS with the question below an 80386 (N: the closing text, exit
# code 2; Y goes on). Only then the 386 part: ESP's high half cleared
# (the C++ code addresses the stack through ESP), FS loaded with the video
# window's segment, and C++ entered with a 32-bit call; RunIntro's own
# checks then pass on a 386 without a word.
# The C preprocessor defines i386 as 1; here it names the processor.
#undef i386
        .code16
        .arch i8086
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
        movb    $4, %cl
        shlw    %cl, %ax
        cmpw    $__stack_top, %ax
        jae     enough
        movw    $OutOfMemoryMessage, %si
        call    WriteLine
        movw    $0x4C02, %ax
        int     $0x21

enough:
        movw    $__stack_top, %sp
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb

        # A colour VGA, as HasColorVga asks: the display combination of a
        # VGA with an analog colour display.
        movw    $0x1A00, %ax
        int     $0x10
        cmpb    $0x1A, %al
        jne     no_colour_vga
        cmpb    $0x08, %bl
        je      colour_vga
no_colour_vga:
        movw    $FailPrefix, %si
        call    WriteText
        movw    $ColorVgaMessage, %si
        call    WriteLine
        call    WriteCredits
        movw    $0x4C01, %ax
        int     $0x21

colour_vga:
        call    ProbeProcessor
        cmpb    $2, %al
        jae     a_386
        movw    $ProcessorQuestion, %si
        call    WriteLine
ask:
        movb    $0x00, %ah
        int     $0x16
        cmpb    $'Y', %al
        je      a_386
        cmpb    $'N', %al
        je      refused
        cmpb    $'y', %al
        je      a_386
        cmpb    $'n', %al
        jne     ask
refused:
        call    WriteCredits
        movw    $0x4C02, %ax
        int     $0x21

        # From here on 386 code: an 8086 or 80286 whose user answered Y
        # stops or goes astray at the first instruction.
        .arch i386
a_386:
        movl    $__stack_top, %esp
        movw    $0xA000, %ax
        movw    %ax, %fs
        calll   DosMain

        .arch i8086

# The processor class from FLAGS bits 12 to 15 in AL: stuck at 1 below the
# 80286 (0), stuck at 0 on an 80286 in real mode (1), free from the 80386
# on (2). FLAGS is restored; only AX changes. Called with a 16-bit near
# call, also from the C++ code (ProcessorClass).
        .globl  ProbeProcessor
ProbeProcessor:
        pushf
        pushf
        popw    %ax
        andw    $0x0FFF, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      below_286
        orw     $0xF000, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        testw   $0xF000, %ax
        jz      a_286
        movb    $2, %al
        jmp     probed
a_286:
        movb    $1, %al
        jmp     probed
below_286:
        movb    $0, %al
probed:
        popf
        ret

# Writes the zero-terminated text at SI to standard output (DOS function
# 40h on handle 1), as PlatformWrite does: repeated until all is written or
# DOS writes nothing. Changes AX, BX, CX, DX and SI.
WriteText:
        movw    %si, %dx
        xorw    %cx, %cx
length:
        cmpb    $0, (%si)
        je      measured
        incw    %si
        incw    %cx
        jmp     length
measured:
        jcxz    written
        movw    $0x4000, %ax
        movw    $1, %bx
        int     $0x21
        jc      written
        testw   %ax, %ax
        jz      written
        cmpw    %cx, %ax
        ja      written
        addw    %ax, %dx
        subw    %ax, %cx
        jmp     measured
written:
        ret

# The text at SI and CR LF: one line, as the intro writes its lines.
WriteLine:
        call    WriteText
        movw    $line_end, %si
        jmp     WriteText

# The closing text: the intro's CreditLines, each a line, up to its null
# pointer. Its pointers are 32 bits wide (the C++ code is compiled with
# -m16), offsets in the segment in their low halves.
        .equ    CreditPointerBytes, 4
WriteCredits:
        movw    $CreditLines, %di
next_credit:
        movw    (%di), %si
        testw   %si, %si
        jz      credits_done
        call    WriteLine
        addw    $CreditPointerBytes, %di
        jmp     next_credit
credits_done:
        ret

line_end:
        .asciz  "\r\n"

        # No executable stack wanted: the stack is plain data.
        .section .note.GNU-stack, "", @progbits
