# Debian's emscripten (3.1.6) as this project builds with it; included when
# the toolchain is emscripten's (`emcmake cmake`).

# JS-based exceptions: the emulated PC ends a run by throwing through the
# intro's frames, and WebAssembly exceptions crash wasm-opt under Asyncify.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# Every program's code is compiled for speed and its wasm optimised for
# size when it links, which comes out smallest.
add_link_options(-Oz)

# emcmake runs the target's programs (tests, try_run) under node with
# --experimental-wasm-threads, which Node 20 refuses to start with. Run them
# under plain node instead, with fetch off, which emcc's node output needs
# from Node 18 on. A value other than emcmake's own is kept.
if(CMAKE_CROSSCOMPILING_EMULATOR MATCHES "--experimental-wasm-threads")
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 node)
  set(emulator ${node})
  execute_process(COMMAND ${node} --no-experimental-fetch -e 0
                  RESULT_VARIABLE no_fetch OUTPUT_QUIET ERROR_QUIET)
  if(no_fetch EQUAL 0)
    list(APPEND emulator --no-experimental-fetch)
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR "${emulator}" CACHE STRING
      "Runs the target's programs on the build host" FORCE)
endif()

# emcc's optimiser, run when it links (and on the page's script), needs
# acorn; Debian's node-acorn puts it where node only looks with NODE_PATH
# set. `with_acorn` runs a command so.
set(with_acorn "")
if(EXISTS /usr/share/nodejs/acorn)
  set(with_acorn ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
endif()
set(CMAKE_CXX_LINKER_LAUNCHER ${with_acorn})
