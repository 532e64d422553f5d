# Sourced by the benchmarks that run a program under X: a scratch folder
# ($tmp), an Xvfb on a display number it picks itself, and the measured
# process ($run), all stopped and removed when the script ends; and the
# processor time of a process.
#   . bench/x_session.sh NAME    (the scratch folder is /tmp/NAME.XXXXXX)
tmp=$(mktemp -d "/tmp/$1.XXXXXX")
xvfb=""
run=""
cleanup() {
  [ -n "$run" ] && kill "$run" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT INT TERM

ticks=$(getconf CLK_TCK)
# Processor time (user + system) of a process so far, in clock ticks.
cputicks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# The processor time between two cputicks readings $seconds apart, as a
# share of one core.
share() {
  awk -v b="$1" -v a="$2" -v hz="$ticks" -v s="$seconds" \
    'BEGIN { printf "%.1f%% of one core (%.2f s in %d s)", 100 * (a - b) / hz / s, (a - b) / hz, s }'
}

# Starts Xvfb ($xvfb) and sets $display once it takes connections.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" \
    >/dev/null 2>&1 &
  xvfb=$!
  i=0
  while [ ! -s "$tmp/display" ] && [ $i -lt 100 ]; do
    sleep 0.1
    i=$((i + 1))
  done
  display=":$(cat "$tmp/display")"
}
stop_xvfb() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
}
