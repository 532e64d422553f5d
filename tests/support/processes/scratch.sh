# What the shell tests share, sourced with `test_name` set: $scratch, a
# folder of the test's own that goes when the script exits however it
# ends; `fail MESSAGE`, which says what failed under the test's name and
# ends the script with 1; and `expect_versions DIR VERSION`, which fails
# unless both programs in DIR run and give VERSION.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "$test_name: $*" >&2
  exit 1
}
expect_versions() {
  for program in morv-intro morv-intro-capture; do
    said=$("$1/$program" --version) || fail "$program --version failed"
    [ "$said" = "$program $2" ] || fail "$program --version: $said"
  done
}
