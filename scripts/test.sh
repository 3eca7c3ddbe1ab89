#!/usr/bin/env bash
# Sets up, builds and runs every test. Needs no display: widget tests use the offscreen platform.
# The tests run in a network namespace of their own with only loopback, where the system allows
# it, so that no test can reach beyond this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
cd "$BUILD_DIR"

tests=(ctest --output-on-failure --parallel "$(nproc)" --timeout 300)
isolated='ip link set lo up && exec "$@"'
if unshare -n true 2>/dev/null && unshare -n sh -c 'ip link set lo up' 2>/dev/null; then
  exec unshare -n sh -c "$isolated" sh "${tests[@]}"
elif unshare -rn sh -c 'ip link set lo up' 2>/dev/null; then
  exec unshare -rn sh -c "$isolated" sh "${tests[@]}"
else
  echo "test.sh: no network namespace available; running the tests in the host's network" >&2
  exec "${tests[@]}"
fi
