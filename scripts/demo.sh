#!/usr/bin/env bash
# Builds the project and reads the demo barcodes on the simulated terminal.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh release
exec build/release/tools/vynhw/vynhw read "$@"
