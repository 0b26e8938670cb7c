#!/usr/bin/env bash
# A long host soak: reads through the loaded library against vynhw-engine on
# a pseudo-terminal, with the caller's file descriptors and resident memory
# checked every hundred reads. The test command runs 2000 of them.
#   scripts/soak-host.sh [READS] [FLAVOUR]     defaults: 20000 release
set -euo pipefail
cd "$(dirname "$0")/.."

reads=${1:-20000}
flavour=${2:-release}
scripts/build.sh "$flavour"
VYNHW_SOAK_READS=$reads "build/$flavour/tests/vynhw_tests" --gtest_filter='HostSoak.*'
