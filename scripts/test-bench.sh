#!/usr/bin/env bash
# Runs the microbenchmarks of a build for a moment each, so that they keep
# building and running; the figures themselves are not checked.
#   scripts/test-bench.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
"$build/bench/vynhw_microbench" --benchmark_min_time=0.01 >/dev/null
echo "microbenchmarks ran"
