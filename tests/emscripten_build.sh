#!/bin/sh
# The intro's modules and the emulated PC build for the browser: the source
# tree configured with emcmake in a scratch folder (fontpack built and run on
# the host), and the two libraries built with emscripten. Skips (77) only
# when emscripten is not installed.
#
#   tests/emscripten_build.sh SOURCE_DIR
set -u
source_dir=$1
for tool in emcmake emcc node; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "emscripten_build: $tool is not installed (tools/install-deps.sh test installs it)" >&2
    exit 77
  fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if ! emcmake cmake -S "$source_dir" -B "$scratch/build" -G Ninja \
       -DCMAKE_BUILD_TYPE=Release -DINTRO_WERROR=ON >"$scratch/log" 2>&1; then
  cat "$scratch/log" >&2
  echo "emscripten_build: the configuration failed" >&2
  exit 1
fi
if ! cmake --build "$scratch/build" --target intro_modules emulated_pc >"$scratch/log" 2>&1; then
  cat "$scratch/log" >&2
  echo "emscripten_build: the build failed" >&2
  exit 1
fi
echo "emscripten_build: intro_modules and emulated_pc built with $(emcc --version | head -n 1)"
