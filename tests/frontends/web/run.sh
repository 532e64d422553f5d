#!/bin/sh
# Runs one of the browser build's test files under node's test runner.
# Skips (77) when what it needs is not installed: emscripten (then there is
# no build to test), the npm packages of tools/web, or Chromium for the
# page's tests in it (page, page_moment and page_file; page_logic is node's alone). tools/install-deps.sh test installs them all.
#
#   tests/frontends/web/run.sh TEST_FILE
set -u
here=$(dirname "$0")
missing=""
command -v emcc >/dev/null 2>&1 || missing="emscripten"
[ -d "$here/../../../tools/web/node_modules/playwright-core" ] ||
  missing="$missing npm packages"
case $1 in
  *page.test.mjs | *page_moment.test.mjs | *page_file.test.mjs)
    [ -n "${INTRO_CHROMIUM:-}" ] || command -v chromium >/dev/null 2>&1 ||
      missing="$missing chromium" ;;
esac
if [ -n "$missing" ]; then
  echo "web tests: not installed:$missing (tools/install-deps.sh test installs it)" >&2
  exit 77
fi
exec node --test "$1"
