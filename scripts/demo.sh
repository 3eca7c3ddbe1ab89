#!/usr/bin/env bash
# Sets up, builds and starts the launcher on its demo start folder (see README).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec bash scripts/demo-start.sh
