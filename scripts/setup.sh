#!/usr/bin/env bash
# Installs what a fresh Debian machine needs for the work it is asked for, and
# nothing that is already there.
#   scripts/setup.sh [SET...]         install the missing packages of the sets
#   scripts/setup.sh --list [SET...]  print the packages of the sets, one a line
# Sets: build (configure, build, the release tests), sanitize (clang with its
# sanitizer runtimes, ThreadSanitizer's too), fuzz, bench, trace (decodes the
# line traces, with the project's protocol decoders, in the trace tests),
# install (the install test's consumers),
# python (the Python package's tests), windows (mingw-w64 and Wine), arm
# (cross compiler and qemu), or all, the default. scripts/demo.sh asks for
# build, scripts/test.sh for all.
set -euo pipefail

# SET PACKAGE CHECK: the check (a command) succeeds when the package's part
# is already there.
table='
build    cmake                   command -v cmake
build    ninja-build             command -v ninja
build    g++                     command -v g++
build    libgtest-dev            test -f /usr/include/gtest/gtest.h
build    libgmock-dev            test -f /usr/include/gmock/gmock.h
sanitize clang                   command -v clang++
sanitize libclang-rt-dev         compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.asan-x86_64.a"
fuzz     clang                   command -v clang++
fuzz     libclang-rt-dev         compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a"
bench    libbenchmark-dev        test -f /usr/include/benchmark/benchmark.h
trace    sigrok-cli              command -v sigrok-cli
install  pkgconf                 command -v pkg-config
python   python3-pytest          command -v pytest-3
windows  mingw-w64               command -v x86_64-w64-mingw32-g++-posix
windows  googletest              test -f /usr/src/googletest/CMakeLists.txt
windows  wine64                  test -x /usr/lib/wine/wine64
windows  wine                    command -v wine
arm      g++-arm-linux-gnueabihf command -v arm-linux-gnueabihf-g++
arm      qemu-user-static        command -v qemu-arm-static
arm      googletest              test -f /usr/src/googletest/CMakeLists.txt
'
sets="build sanitize fuzz bench trace install python windows arm"

list=no
if [ "${1:-}" = --list ]; then
  list=yes
  shift
fi
asked=("$@")
[ ${#asked[@]} -gt 0 ] || asked=(all)
wanted=" "
for set in "${asked[@]}"; do
  if [ "$set" = all ]; then
    wanted+="$sets "
  elif [[ " $sets " == *" $set "* ]]; then
    wanted+="$set "
  else
    echo "setup: unknown set '$set' (sets: $sets, all)" >&2
    exit 2
  fi
done

need=()
while read -r set package check; do
  [ -n "$set" ] && [[ "$wanted" == *" $set "* ]] || continue
  [[ " ${need[*]} " == *" $package "* ]] && continue
  if [ $list = yes ] || ! eval "$check" >/dev/null 2>&1; then
    need+=("$package")
  fi
done <<<"$table"

if [ $list = yes ]; then
  [ ${#need[@]} -eq 0 ] || printf '%s\n' "${need[@]}"
  exit 0
fi
if [ ${#need[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${need[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${need[@]}"
