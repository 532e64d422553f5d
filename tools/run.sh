#!/bin/sh
# Runs the intro. Until the window front end exists, this plays it on the
# virtual clock with a key after about ten seconds and says where the frames
# went.
build=${1:-build}
if [ -x "$build/intro" ]; then
  exec "$build/intro"
fi
out="$build/run"
echo "Running the intro on the emulated PC (a key at retrace 700, about ten seconds in)..."
"$build/intro-capture" --out "$out" --key-at 700
code=$?
echo "exit code $code; one line a retrace in $out/frames.tsv"
exit $code
