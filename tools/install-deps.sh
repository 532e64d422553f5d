#!/bin/sh
# Installs the Debian packages that the named uses need, if any are missing:
# as root with apt-get, else through sudo, else it prints the command to run
# and stops.
#
#   tools/install-deps.sh USE...
#
#   build   build both programs, their man pages and the tools (make build,
#           make run)
#   test    build and run the test suite (make test)
#   bench   the benchmarks (make bench)
#   format  clang-format (make format)
#   web     the browser build with emscripten (make web, make serve-web)
#   browser headless Chromium and the npm packages that drive it (the web
#           tests, the page's screenshot and figures)
#   dos     the real-mode DOS build with g++ -m16, and its archive (zip)
#   dosbox  DOSBox, to play it (make dos-run)
#   release the release's tools (make release): Debian's packaging tools
#           and lintian, the desktop entry's and AppStream's validators,
#           pixman for the icons, zip
#
# EXTRA_PACKAGES adds packages of one's own.
set -e
toolchain="cmake ninja-build g++"
# The programs' man pages, written from their --help at build time.
man="help2man"
player="pkg-config libsdl2-dev libx11-dev libwayland-dev libpng-dev zlib1g-dev"
capture="pkg-config zlib1g-dev libpng-dev libgif-dev libisal-dev"
programs="$toolchain $man $player $capture"
emscripten="emscripten node-acorn node-pako zopfli"
# The browser tests serve the page with python3's http.server. npm comes
# with some installs of node; Debian's package where it did not.
chromium="chromium python3"
command -v npm >/dev/null 2>&1 || chromium="$chromium npm"
npm_packages=""
# The package: built and checked with Debian's own tools; its icons scaled
# with pixman.
release="dpkg-dev lintian desktop-file-utils appstream libpixman-1-dev zip"

packages=""
for use in "$@"; do
  case $use in
    build) packages="$packages $programs" ;;
    # python3: the arrow checker (tools/check-arrows.py).
    test) packages="$packages $programs libgtest-dev libx86emu-dev clang-format ffmpeg python3
            valgrind xvfb xdotool imagemagick tmux openbox weston
            libdecor-0-plugin-1-cairo groff-base
            $emscripten $chromium dosbox $release unzip"
          npm_packages=yes ;;
    bench) packages="$packages $programs libbenchmark-dev" ;;
    format) packages="$packages clang-format" ;;
    web) packages="$packages $toolchain $emscripten" ;;
    browser)
      packages="$packages $chromium"
      npm_packages=yes ;;
    dos) packages="$packages $toolchain zip" ;;
    dosbox) packages="$packages dosbox" ;;
    release) packages="$packages $programs $release" ;;
    *)
      echo "install-deps.sh: unknown use '$use' (build, test, bench, format, web, browser, dos, dosbox, release)" >&2
      exit 64 ;;
  esac
done
packages="$packages $EXTRA_PACKAGES"

missing=""
for p in $(printf '%s\n' $packages | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    missing="$missing $p"
done
if [ -n "$missing" ]; then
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
fi

# The npm packages of the browser build's node tools (tools/web: the
# browser driver of the tests, the figures and the screenshot, and the
# wasm's runner), exactly as their lock file pins them; again only when the
# lock file has changed since the last install.
if [ -n "$npm_packages" ]; then
  web_tools="$(dirname "$0")/web"
  if ! cmp -s "$web_tools/package-lock.json" "$web_tools/node_modules/.installed-lock"; then
    echo "Installing the npm packages of tools/web"
    (cd "$web_tools" && npm ci --no-audit --no-fund --loglevel=error &&
      cp package-lock.json node_modules/.installed-lock)
  fi
fi
