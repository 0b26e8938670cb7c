#!/usr/bin/env bash
# Builds and runs every test twice: a normal build with g++, and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer with clang, where any finding
# fails the run.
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

echo "all tests passed in both builds"
