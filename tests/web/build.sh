#!/bin/sh
# The browser build from the source tree: configured with emcmake in
# BUILD_DIR (fontpack built and run on the host), the intro's modules, the
# emulated PC and the page built with emscripten into BUILD_DIR/web, which
# the web tests then load, and the platform's conformance checks into
# BUILD_DIR/conformance.js. Skips (77) only when emscripten is not installed.
#
#   tests/web/build.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1
build_dir=$2
for tool in emcmake emcc node; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "emscripten_build: $tool is not installed (tools/install-deps.sh test installs it)" >&2
    exit 77
  fi
done
log=$(mktemp)
trap 'rm -f "$log"' EXIT

if ! emcmake cmake -S "$source_dir" -B "$build_dir" -G Ninja \
       -DCMAKE_BUILD_TYPE=Release -DINTRO_WERROR=ON \
       >"$log" 2>&1; then
  cat "$log" >&2
  echo "emscripten_build: the configuration failed" >&2
  exit 1
fi
if ! cmake --build "$build_dir" --target all platform_conformance_pc \
       >"$log" 2>&1; then
  cat "$log" >&2
  echo "emscripten_build: the build failed" >&2
  exit 1
fi
echo "emscripten_build: the modules, the emulated PC, the page and the conformance checks built with $(emcc --version | head -n 1)"
