#!/usr/bin/env bash
# Builds the library, the tools and the tests for 32-bit ARM (Debian's
# arm-linux-gnueabihf cross toolchain, warnings as errors) and runs the suite
# under qemu-arm-static; the tests start the tools through it too. -O1 and no
# debug information keep the build short; the record layouts are checked at
# compile time. -Wno-psabi: the compiler's notes on an ABI change of GCC 7.1
# concern mixing objects of old and new compilers, which this build never does.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build/arm -G Ninja -DVYNHW_WERROR=ON -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS="-O1 -Wno-psabi" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/arm-linux-gnueabihf.cmake >/dev/null
cmake --build build/arm
# The host soak measures the caller's resident memory, which under qemu holds
# the emulator's own: it runs in the native builds.
ctest --test-dir build/arm --output-on-failure -j "$(nproc)" --timeout 600 -E '^HostSoak\.'
echo "all tests passed on ARM under qemu"
