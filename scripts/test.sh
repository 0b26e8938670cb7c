#!/usr/bin/env bash
# Builds and runs every test: a normal build with g++ (and its benchmarks, run
# briefly), a build with AddressSanitizer and UndefinedBehaviorSanitizer with
# clang (and the fuzz targets, run briefly), the Windows DLL under Wine, a
# ThreadSanitizer build and the ARM build under qemu. Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh all
jobs=$(nproc)

# Each stage says how long it took, so a slow one is seen in CI's output.
stage() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "stage $name: $((SECONDS - start)) s" >&2
}

stage release-build scripts/build.sh release
stage release-tests ctest --test-dir build/release --output-on-failure -j "$jobs" --timeout 300
stage benchmarks scripts/test-bench.sh build/release

stage sanitize-build scripts/build.sh sanitize
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
stage sanitize-tests ctest --test-dir build/sanitize --output-on-failure -j "$jobs" --timeout 600
unset ASAN_OPTIONS UBSAN_OPTIONS
stage fuzz scripts/test-fuzz.sh

stage windows scripts/test-windows.sh

stage tsan scripts/test-tsan.sh
stage arm scripts/test-arm.sh

echo "all tests passed in every build"
