# What the shell tests share, sourced with `test_name` set: $scratch, a
# folder of the test's own that goes when the script exits however it
# ends, and `fail MESSAGE`, which says what failed under the test's name
# and ends the script with 1.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "$test_name: $*" >&2
  exit 1
}
