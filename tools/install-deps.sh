#!/bin/sh
# Installs the Debian packages that the named uses need, if any are missing:
# as root with apt-get, else through sudo, else it prints the command to run
# and stops.
#
#   tools/install-deps.sh USE...
#
#   build   build both programs and the tools (make build, make run)
#   test    build and run the test suite (make test)
#   bench   the benchmarks (make bench)
#   format  clang-format (make format)
#   web     the intro's modules and the emulated PC with emscripten
#   dos     the real-mode DOS build with g++ -m16, and DOSBox to play it
#
# EXTRA_PACKAGES adds packages of one's own.
set -e
toolchain="cmake ninja-build g++"
player="pkg-config libsdl2-dev libx11-dev libpng-dev zlib1g-dev"
capture="zlib1g-dev libpng-dev libgif-dev libdeflate-dev"
emscripten="emscripten node-acorn"

packages=""
for use in "$@"; do
  case $use in
    build) packages="$packages $toolchain $player $capture" ;;
    test) packages="$packages $toolchain $player $capture libgtest-dev libx11-dev
            clang-format ffmpeg valgrind xvfb xdotool imagemagick tmux openbox
            $emscripten" ;;
    bench) packages="$packages $toolchain $capture libbenchmark-dev" ;;
    format) packages="$packages clang-format" ;;
    web) packages="$packages $toolchain $emscripten" ;;
    dos) packages="$packages $toolchain dosbox" ;;
    *)
      echo "install-deps.sh: unknown use '$use' (build, test, bench, format, web, dos)" >&2
      exit 64 ;;
  esac
done
packages="$packages $EXTRA_PACKAGES"

missing=""
for p in $(printf '%s\n' $packages | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing missing packages:$missing"
if [ "$(id -u)" = 0 ]; then
  run=""
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  run="sudo"
else
  echo "Please run as root:  apt-get update && apt-get install -y --no-install-recommends$missing" >&2
  exit 1
fi
$run apt-get update -q
DEBIAN_FRONTEND=noninteractive $run apt-get install -y -q --no-install-recommends $missing
