# Sourced by the benchmarks that run a program under X: a scratch folder
# ($tmp), an Xvfb on a display number it picks itself, and the measured
# process ($run), all stopped and removed when the script ends; and the
# processor time of a process.
#   bench=NAME; . bench/x_session.sh    (the scratch folder is
#   /tmp/NAME.XXXXXX; dash's . passes no arguments to the file)
tmp=$(mktemp -d "/tmp/$bench.XXXXXX")
xvfb=""
run=""
# Whether process $1 is still this shell's child and has not ended. The
# shell reaps a background job that has ended whenever it waits for another
# command, and from then on the job's number may be another process's: a
# kill by number would reach that one. read is a built-in, so nothing is
# reaped between this look and a kill that follows it.
running() {
  stat=""
  [ -n "$1" ] && read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  rest=${stat##*) }
  set -- $rest
  [ "$1" != Z ] && [ "$2" = "$$" ]
}
# Ends process $1 with SIGTERM if it is still this shell's child.
stop() {
  if running "$1"; then kill "$1" 2>/dev/null || true; fi
}
cleanup() {
  stop "$run"
  stop "$xvfb"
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
  stop "$xvfb"
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
}
