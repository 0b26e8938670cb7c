#!/usr/bin/env bash
# Builds and runs every test: a normal build with g++ (and its benchmarks, run
# briefly), a build with AddressSanitizer and UndefinedBehaviorSanitizer with
# clang (and the fuzz targets, run briefly), the Windows DLL under Wine, a
# ThreadSanitizer build and the ARM build under qemu. Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
jobs=$(nproc)

scripts/build.sh release
ctest --test-dir build/release --output-on-failure -j "$jobs" --timeout 300
scripts/test-bench.sh build/release

scripts/build.sh sanitize
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs" --timeout 600
scripts/test-fuzz.sh

scripts/test-windows.sh

scripts/test-tsan.sh
scripts/test-arm.sh

echo "all tests passed in every build"
