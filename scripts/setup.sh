#!/usr/bin/env bash
# Installs what a fresh Debian machine needs to build and test VynHw, and
# nothing when it is already there.
set -euo pipefail

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
command -v clang++ >/dev/null || need+=(clang)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
# clang's sanitizer runtimes
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.asan-x86_64.a >/dev/null 2>&1 ||
  need+=(libclang-rt-dev)
# libFuzzer's runtime and FuzzedDataProvider.h, for the fuzz targets
ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
  need+=(libclang-rt-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
# decodes the simulated terminal's line traces, with the project's protocol decoders, in the trace tests
command -v sigrok-cli >/dev/null || need+=(sigrok-cli)
# the Windows build (mingw-w64), GoogleTest's sources for it, and Wine to run it
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(mingw-w64)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
[ -x /usr/lib/wine/wine64 ] || need+=(wine64)
command -v wine >/dev/null || need+=(wine)
# the install test's consumer builds
command -v pkg-config >/dev/null || need+=(pkgconf)
# the Python package's tests (Debian's python3 and its pytest)
command -v pytest-3 >/dev/null || need+=(python3-pytest)
# the ARM build: cross compiler, emulator, and GoogleTest's sources to build for it
command -v arm-linux-gnueabihf-g++ >/dev/null || need+=(g++-arm-linux-gnueabihf)
command -v qemu-arm-static >/dev/null || need+=(qemu-user-static)

if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${need[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${need[@]}"
