#!/usr/bin/env bash
# Configures and builds one flavour of the project.
#   scripts/build.sh release    g++, optimised, warnings as errors
#   scripts/build.sh sanitize   clang, AddressSanitizer and UndefinedBehaviorSanitizer,
#                               with the fuzz targets
set -euo pipefail
cd "$(dirname "$0")/.."

flavour=${1:-release}
case "$flavour" in
  release)
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++) ;;
  sanitize)
    options=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
             -DVYNHW_SANITIZE=ON -DVYNHW_FUZZ=ON) ;;
  *) echo "usage: $0 [release|sanitize]" >&2; exit 2 ;;
esac

cmake -S . -B "build/$flavour" -G Ninja -DVYNHW_WERROR=ON "${options[@]}" >/dev/null
cmake --build "build/$flavour"
