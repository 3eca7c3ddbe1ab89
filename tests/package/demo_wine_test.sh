#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The demo's stub game programs reach its recording wine even when a real Wine is installed.
# A "real" wine and an xvfb-run stand in for the installed programs; in place of the launcher,
# the xvfb-run starts the game the way the launcher does, with the environment it was given.
set -euo pipefail
build=$(readlink -f "$1") source=$(readlink -f "$2")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/installed"
printf '#!/bin/sh\necho "installed wine ran" >>"%s/installed.log"\n' "$tmp" >"$tmp/installed/wine"
printf '#!/bin/sh\ncommand -v wine >"%s/found"\nwine FlashpointResistance.exe -nosplash\n' "$tmp" >"$tmp/installed/xvfb-run"
chmod +x "$tmp/installed/wine" "$tmp/installed/xvfb-run"

env -u DISPLAY -u WAYLAND_DISPLAY PATH="$tmp/installed:$PATH" BUILD_DIR="$build" DEMO_DIR="$tmp/demo" \
    bash "$source/scripts/demo-start.sh" >"$tmp/out" 2>&1 || { cat "$tmp/out"; exit 1; }
found=$(cat "$tmp/found")
if [ "$found" != "$tmp/demo/fakebin/wine" ]; then
    echo "FAIL: the launcher would start $found, not the demo's recording wine" >&2
    exit 1
fi
# The demo's stand-in recorded the start, and the installed wine did not run.
grep -q 'FlashpointResistance.exe\] \[-nosplash\]' "$tmp/demo/wine.log" || { echo "FAIL: nothing recorded" >&2; exit 1; }
[ ! -e "$tmp/installed.log" ] || { echo "FAIL: the installed wine ran" >&2; exit 1; }
echo "all checks passed"
