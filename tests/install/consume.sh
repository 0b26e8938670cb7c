#!/usr/bin/env bash
# Installs a built tree into a prefix of its own and builds callers outside
# it as consumers do: a C99 program through pkg-config (shared and static),
# a C++ and a C program through find_package, and a project of C alone on
# the static library; the same project is configured with add_subdirectory
# too. Each caller reads the first barcode of the demo scenario on the
# simulated terminal. The installed guides keep their pictures and their
# links; sigrok-cli, where it is installed, finds the protocol decoders in
# the prefix.
#   consume.sh BUILD_DIR WORK_DIR LIBDIR C_COMPILER CXX_COMPILER
set -euo pipefail
build=$1 work=$2 libdir=$3 cc=$4 cxx=$5
here=$(cd "$(dirname "$0")" && pwd)
prefix=$work/prefix
rm -rf "$work"
mkdir -p "$work"

cmake --install "$build" --prefix "$prefix" >"$work/install.log"

fail() { echo "consume: $*" >&2; exit 1; }
for file in include/VynHw.h "$libdir/libVynHw.a" "$libdir/libVynHw.so.1.0.0" bin/vynhw \
            bin/vynhw-engine share/VynHw/VynHw.def "$libdir/cmake/VynHw/VynHwConfig.cmake" \
            "$libdir/pkgconfig/vynhw.pc" share/doc/VynHw/README.md \
            share/doc/VynHw/examples/demo.scn share/doc/VynHw/images/trace-bring-up.png \
            share/libsigrokdecode/decoders/vynhw/pd.py \
            share/libsigrokdecode/decoders/vynhw/names.py \
            share/libsigrokdecode/decoders/vynhw_handshake/pd.py; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
# Every relative link of the installed guides names an installed file.
find "$prefix/share/doc/VynHw" -name '*.md' | while read -r guide; do
  { grep -o '](\([A-Za-z0-9_./-]*\)[)#]' "$guide" || true; } | sed 's/^](//; s/.$//' | while read -r target; do
    [ -e "$(dirname "$guide")/$target" ] || fail "${guide#"$prefix"/} links to $target, not installed"
  done
done
# sigrok-cli finds the protocol decoders under a prefix of XDG_DATA_DIRS.
if command -v sigrok-cli >/dev/null; then
  decoders=$(XDG_DATA_DIRS=$prefix/share XDG_DATA_HOME=/nonexistent PYTHONDONTWRITEBYTECODE=1 \
               sigrok-cli -L 2>/dev/null)
  for decoder in vynhw vynhw_handshake; do
    grep -q "^  $decoder " <<<"$decoders" || fail "sigrok-cli does not find the installed $decoder"
  done
fi
[ "$(readlink "$prefix/$libdir/libVynHw.so.1")" = libVynHw.so.1.0.0 ] || fail "no SONAME link"
[ "$(readlink "$prefix/$libdir/libVynHw.so")" = libVynHw.so.1 ] || fail "no development link"
for page in vynhw vynhw-engine; do
  if [ -f "$here/../../docs/man/$page.1" ]; then
    [ -f "$prefix/share/man/man1/$page.1" ] || fail "manual page $page.1 not installed"
  fi
done

# The demo scenario as the installed docs hold it.
printf '[sim]\nscenario = %s\n' "$prefix/share/doc/VynHw/examples/demo.scn" >"$work/settings.ini"
export VYNHW_SETTINGS=$work/settings.ini
expected="read 0 8 *VYN428*"

export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
"$cc" -std=c99 -Wall -Wextra -pedantic -Werror "$here/consumer/caller.c" -o "$work/pc_shared" \
  $(pkg-config --cflags --libs vynhw) -Wl,-rpath,"$prefix/$libdir"
"$cc" -std=c99 -Wall -Wextra -pedantic -Werror "$here/consumer/caller.c" -o "$work/pc_static" \
  $(pkg-config --cflags --libs --static vynhw | sed 's/-lVynHw/-l:libVynHw.a/')
readelf -d "$work/pc_static" | grep -q libVynHw && fail "pc_static links the shared library"

cmake -S "$here/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >"$work/configure.log"
cmake --build "$work/consumer" >"$work/build.log" || { cat "$work/build.log"; fail "consumer build"; }
# A project of C alone: the static library brings the C++ runtime it needs.
cmake -S "$here/c_only" -B "$work/c_only" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" >"$work/c_only.log"
cmake --build "$work/c_only" >>"$work/c_only.log" || { cat "$work/c_only.log"; fail "C-only build"; }

# The loader finds the installed library only where the program says
# (rpath, as above) or LD_LIBRARY_PATH does.
"$cc" -std=c99 "$here/consumer/caller.c" -o "$work/pc_no_rpath" $(pkg-config --cflags --libs vynhw)
env -u LD_LIBRARY_PATH "$work/pc_no_rpath" >/dev/null 2>&1 && fail "a program without rpath found the library"
output=$(LD_LIBRARY_PATH="$prefix/$libdir" "$work/pc_no_rpath") || fail "LD_LIBRARY_PATH: $output"

# The same project on the source tree: configuring it resolves the VynHw::
# names without building the library again.
cmake -S "$here/consumer" -B "$work/subdirectory" -DVYNHW_SOURCE_DIR="$here/../.." \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >"$work/subdirectory.log" ||
  { cat "$work/subdirectory.log"; fail "add_subdirectory consumer"; }

for program in "$work/pc_shared" "$work/pc_static" "$work/consumer/caller_shared" \
               "$work/consumer/caller_static" "$work/c_only/reader"; do
  output=$("$program") || fail "$program exited with $? ($output)"
  [ "$output" = "$expected" ] || fail "$program printed '$output', not '$expected'"
done
echo "consume: every caller read the demo's first barcode"
