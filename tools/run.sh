#!/bin/sh
# Runs the intro for a person: in a window where there is a display, else in
# the terminal. build/morv-intro-capture plays it without either.
build=${1:-build}
exec "$build/morv-intro"
