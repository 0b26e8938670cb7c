#!/usr/bin/env bash
# Installs what the build needs (nothing of the test toolchain), builds the
# project and reads the demo barcodes on the simulated terminal.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh build
scripts/build.sh release
exec build/release/tools/vynhw/vynhw read "$@"
