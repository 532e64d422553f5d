#!/bin/sh
# Installs the Debian packages the build and the tests need, if any are
# missing: as root with apt-get, else through sudo, else it prints the command
# to run and stops.
set -e
packages="cmake ninja-build g++ pkg-config zlib1g-dev libdeflate-dev libpng-dev
  libgif-dev libsdl2-dev libgtest-dev libbenchmark-dev clang-format ffmpeg
  valgrind xvfb xdotool imagemagick tmux $EXTRA_PACKAGES"
missing=""
for p in $packages; do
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
  echo "Please run as root:  apt-get update && apt-get install -y$missing" >&2
  exit 1
fi
$run apt-get update -q
DEBIAN_FRONTEND=noninteractive $run apt-get install -y -q $missing
