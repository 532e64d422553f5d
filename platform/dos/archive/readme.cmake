# Writes the archive's README.TXT from README.TXT.in, once INTRO.COM is
# linked: the memory it needs is read from its link map, the end of its
# stack (__stack_top, counted from the start of its segment, so with the
# PSP), in bytes and in whole KB rounded up.
#   cmake -DMAP=INTRO.COM.map -DIN=README.TXT.in -DOUT=README.TXT
#         -DPROJECT_VERSION=x.y.z -P readme.cmake
file(STRINGS ${MAP} lines REGEX "^ +0x[0-9a-fA-F]+ +__stack_top = \\.$")
list(LENGTH lines found)
if(NOT found EQUAL 1)
  message(FATAL_ERROR "${MAP}: no single __stack_top")
endif()
string(REGEX MATCH "0x[0-9a-fA-F]+" hex "${lines}")
math(EXPR bytes "${hex}")
math(EXPR INTRO_MEMORY_KB "(${bytes} + 1023) / 1024")
# With a thousands separator: 39,048.
math(EXPR thousands "${bytes} / 1000")
math(EXPR rest "${bytes} % 1000 + 1000")
string(SUBSTRING ${rest} 1 3 rest)
if(thousands GREATER 0)
  set(INTRO_MEMORY_BYTES "${thousands},${rest}")
else()
  set(INTRO_MEMORY_BYTES "${bytes}")
endif()
configure_file(${IN} ${OUT} @ONLY NEWLINE_STYLE DOS)
