# INTRO.COM's toolchain: Debian's g++ emitting 386 code for real mode
# (-m16), freestanding, linked by GNU ld with intro.ld and turned into a
# flat .COM by objcopy. -march=i386 keeps out cmov and fcomi, which a 386
# lacks; under -m16 pointers are 32 bits wide, so the stack is aligned to
# 4 and nothing of libgcc (32-bit-mode code) may be linked.
set(CMAKE_SYSTEM_NAME Generic)
# The intro's modules stand on the DOS backend, platform/dos.
set(INTRO_BACKEND dos)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
set(CMAKE_OBJCOPY objcopy)

set(dos_flags "-m16 -march=i386 -fno-pic -fno-asynchronous-unwind-tables \
-fno-stack-protector -fno-threadsafe-statics -mpreferred-stack-boundary=2 \
-ffunction-sections -fdata-sections -mno-80387")
set(CMAKE_CXX_FLAGS_INIT "${dos_flags}")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-m16 -nostdlib -static -Wl,--gc-sections -Wl,--no-warn-rwx-segments -Wl,--build-id=none")

# Size first: a .COM has one segment for everything.
set(CMAKE_BUILD_TYPE MinSizeRel CACHE STRING "")

# No C library to link a test program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
