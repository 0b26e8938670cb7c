#!/usr/bin/env bash
# Builds the project and its tests with ThreadSanitizer (clang, through the
# usual flags) and runs the suite; any report fails the run. The build is
# kept short by -O1 and line tables instead of full debug information.
set -euo pipefail
cd "$(dirname "$0")/.."

flags="-fsanitize=thread -O1 -gline-tables-only"
cmake -S . -B build/tsan -G Ninja -DVYNHW_WERROR=ON -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build build/tsan
# The host soak measures the caller's resident memory, which the sanitizer's
# shadow swamps (and its caller's runtime fails to reserve that shadow there):
# it runs in the other builds.
TSAN_OPTIONS="halt_on_error=1 abort_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build/tsan --output-on-failure -j "$(nproc)" --timeout 600 -E '^HostSoak\.'
echo "all tests passed under ThreadSanitizer"
