#!/usr/bin/env bash
# Builds the project and runs the main job on the simulated terminal.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh release
exec build/release/tools/vynhw/vynhw info "$@"
