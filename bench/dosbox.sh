#!/bin/sh
# INTRO.COM in DOSBox beside build/morv-intro, one after the other on the same
# Xvfb display, measured as whole processes:
#   - the time from the process's start to the intro's first picture that
#     is not all black (DOSBox: screenshots polled every 50 ms or so, so
#     the figure is that coarse; build/morv-intro: its own INTRO_STATS line);
#   - the processor time over 20 seconds of the scroller, as a share of one
#     core, and the peak resident memory (VmHWM).
# Usage: bench/dosbox.sh [BUILD_DIR] [INTRO.COM]
#   (default: build, build/dos/INTRO.COM)
# Needs dosbox, Xvfb, xdotool and ImageMagick's identify.
set -eu
build=${1:-build}
com=$(realpath "${2:-build/dos/INTRO.COM}")
source=$(cd "$(dirname "$0")/.." && pwd)
seconds=20
[ -x "$build/morv-intro" ] || { echo "dosbox.sh: $build/morv-intro not built" >&2; exit 1; }
[ -f "$com" ] || { echo "dosbox.sh: $com not built (make dos)" >&2; exit 1; }
for tool in dosbox Xvfb xdotool identify; do
  command -v $tool >/dev/null 2>&1 ||
    { echo "dosbox.sh: $tool is not installed" >&2; exit 1; }
done

bench=dosbox-bench
. "$source/bench/x_session.sh"

# Stops the benchmark when DOSBox has ended early.
alive() {
  running "$run" && return 0
  echo "dosbox.sh: DOSBox ended early:" >&2
  cat "$tmp/dosbox.out" >&2
  echo "display $display; Xvfb $(running "$xvfb" && echo running || echo gone)" >&2
  exit 1
}

peak() { sed -n 's/^VmHWM:[[:space:]]*//p' "/proc/$1/status"; }
now() { date +%s.%N; }

start_xvfb
export DISPLAY=$display

# --- DOSBox
mkdir -p "$tmp/c" "$tmp/shots"
cp "$com" "$tmp/c/INTRO.COM"
# The tests' key map: F13 takes a screenshot, and no key but Space reaches
# the program (Ctrl+F5 could, now and then, and end the scroller). The
# window drawn without OpenGL, which Xvfb has only in software: that would
# measure the X server's stand-in for a graphics card, not DOSBox.
cat >"$tmp/bench.conf" <<CONF
[sdl]
mapperfile=$source/platform/dos/capture.map
output=surface
[dosbox]
captures=$tmp/shots
[render]
scaler=none
[autoexec]
mount c $tmp/c
c:
ECHO READY > READY.TXT
INTRO.COM > OUT.TXT
exit
CONF
start_dosbox() {
  start=$(now)
  HOME=$tmp SDL_AUDIODRIVER=dummy dosbox \
    -conf "$source/platform/dos/dosbox.conf" -conf "$tmp/bench.conf" \
    -noconsole >"$tmp/dosbox.out" 2>&1 &
  run=$!
}
start_dosbox
# A screenshot asked for before DOSBox has drawn its screen makes it fail:
# the batch file says when it is past that.
window=""
attempts=1
while [ -z "$window" ] || [ ! -f "$tmp/c/READY.TXT" ]; do
  # DOSBox now and then fails to open a display ("Can't init SDL"); such a
  # start is tried again.
  if ! running "$run" && [ $attempts -lt 3 ] &&
     grep -q "Can't init SDL" "$tmp/dosbox.out"; then
    wait $run || true
    start_dosbox
    attempts=$((attempts + 1))
  fi
  alive
  sleep 0.01
  window=$(xdotool search --pid $run 2>/dev/null | head -n 1 || true)
done
ready=$(now)
first=""
while [ -z "$first" ]; do
  alive
  xdotool windowfocus --sync "$window" key F13 2>/dev/null || true
  sleep 0.05
  for shot in "$tmp"/shots/*.png; do
    [ -f "$shot" ] || continue
    set -- $(identify -format '%w %h %k' "$shot" 2>/dev/null || echo 0 0 0)
    [ "$1 $2" = "320 200" ] && [ "$3" -gt 1 ] && first=$(now)
    rm -f "$shot"
  done
done
sleep 5
alive
before=$(cputicks $run)
sleep $seconds
alive
after=$(cputicks $run)
echo "DOSBox ($(dosbox --version 2>/dev/null | sed -n 's/^DOSBox version \([^,]*\),.*/\1/p'), $(stat -c %s "$com") bytes of INTRO.COM):"
awk -v s="$start" -v r="$ready" -v f="$first" 'BEGIN { printf "  first picture not all black %.0f ms after the start, %.0f ms after the batch file reached the intro (to about 50 ms)\n", 1000 * (f - s), 1000 * (f - r) }'
echo "  processor time over the scroller: $(share "$before" "$after")"
echo "  peak resident memory: $(peak $run)"
xdotool windowfocus --sync "$window" key space
wait $run || true
run=""

# --- build/morv-intro, in its window on the same display
INTRO_STATS=1 "$build/morv-intro" >/dev/null 2>"$tmp/intro.err" &
run=$!
sleep 7
[ -d /proc/$run ] || { cat "$tmp/intro.err" >&2; exit 1; }
before=$(cputicks $run)
sleep $seconds
after=$(cputicks $run)
echo "build/morv-intro:"
echo "  processor time over the scroller: $(share "$before" "$after")"
echo "  peak resident memory: $(peak $run)"
window=$(xdotool search --name MORV 2>/dev/null | head -n 1)
xdotool key --window "$window" space
wait $run || true
run=""
sed -n 's/.*the first not all black after \([0-9.]*\) ms.*/  first picture not all black \1 ms after the start/p' "$tmp/intro.err"
stop_xvfb
