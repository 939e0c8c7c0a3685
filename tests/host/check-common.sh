# Shared by the install and package checks (sourced): the tools a check needs, a
# throwaway folder removed on exit, and failures counted rather than stopping at the first.
#   needs TOOL...     stops with a message when a tool is missing
#   fail MESSAGE      counts a failure
#   finish NAME TEXT  exits 1 with the count when anything failed, else prints TEXT
needs() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool not found (scripts/setup.sh installs it)"; exit 1; }
  done
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$1: $failures failures"
    exit 1
  fi
  echo "$1: $2"
}
