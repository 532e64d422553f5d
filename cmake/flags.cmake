# The language and warnings every part of the project is built with: the
# top-level project and, in a build for another machine, the host tools'
# own project (tools/CMakeLists.txt).
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()

option(INTRO_WERROR "Treat warnings as errors" OFF)
add_compile_options(-Wall -Wextra -Wpedantic)
if(INTRO_WERROR)
  add_compile_options(-Werror)
endif()

# The intro's own dialect, the same for every machine it is built for, for
# `target`'s C++ sources: C++17, nothing of a hosted library, no RTTI, and
# no exceptions unless `exceptions` is ON (where a backend unwinds through
# the modules' frames; the modules themselves use none). Exceptions are
# then as the rest of the build has them: the host's compiler's default,
# and emscripten's as cmake/emscripten.cmake turns them on.
function(intro_dialect target exceptions)
  set_target_properties(${target} PROPERTIES CXX_STANDARD 17)
  set(flags -ffreestanding -fno-rtti)
  if(NOT exceptions)
    list(APPEND flags -fno-exceptions)
  endif()
  target_compile_options(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:${flags}>")
endfunction()
