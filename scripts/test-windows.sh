#!/usr/bin/env bash
# The Windows build and its tests under Wine, in a Wine prefix of its own:
#  1. VynHw.dll, the unit suite and the caller cross-built with mingw-w64
#     (build/windows), the export table checked, the unit suite run as a
#     Windows program on the simulated terminal; the 32-bit DLL built and its
#     export table checked;
#  2. the Win32 backend end to end: Wine's COM5 is a pseudo-terminal whose
#     other end is vynhw-engine (the Linux build), and the Windows caller
#     loads VynHw.dll, brings the engine up, configures it and reads two
#     barcodes. A pseudo-terminal has no modem lines, so the run counts CTS
#     as on (serial.assume_cts). Power and trigger reach the engine through
#     the DLL's named file mappings, whose files the engine watches;
#  3. the DLL on the simulated terminal without settings, on the scenario
#     that settings named by Windows paths give, and refusing settings that
#     name a backend it does not have.
# With CI=true a missing toolchain or Wine fails the run; elsewhere these
# tests are skipped with a message.
set -euo pipefail
cd "$(dirname "$0")/.."

wine=$(command -v wine64 || command -v /usr/lib/wine/wine64 || command -v wine || true)
if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || [ -z "$wine" ] ||
   ! command -v wineboot >/dev/null || ! command -v wineserver >/dev/null ||
   [ ! -f /usr/src/googletest/CMakeLists.txt ]; then
  if [ "${CI:-}" = true ]; then
    echo "windows tests: mingw-w64, wine64 or the googletest sources are missing (scripts/setup.sh windows)" >&2
    exit 1
  fi
  echo "SKIPPED windows tests (VynHw.dll, unit suite under Wine, Win32 backend end to end):" \
       "mingw-w64, wine64 or googletest is not installed; scripts/setup.sh windows installs them" >&2
  exit 0
fi

build=build/windows
# Unoptimised: it compiles fastest, and the suite runs in virtual time anyway.
cmake -S . -B "$build" -G Ninja -DVYNHW_WERROR=ON -DCMAKE_BUILD_TYPE= \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake >/dev/null
cmake --build "$build"
# The 32-bit DLL is built and its export table checked; Debian's Wine runs
# 64-bit programs only, so nothing runs it.
build_i686=build/windows-i686
cmake -S . -B "$build_i686" -G Ninja -DVYNHW_WERROR=ON -DCMAKE_BUILD_TYPE= -DVYNHW_BUILD_TESTS=OFF \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake >/dev/null
cmake --build "$build_i686" --target VynHw
cmake -DOBJDUMP=i686-w64-mingw32-objdump -DDLL="$build_i686/src/VynHw.dll" \
  -DEXPORTS_LIST=src/interface/exports.list -P cmake/CheckDllExports.cmake
# The engine model of the end-to-end run is the Linux program.
cmake --build build/release --target vynhw-engine >/dev/null
engine_program=$PWD/build/release/tools/vynhw-engine/vynhw-engine

work=$(mktemp -d /tmp/vynhw-windows.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
engine_pid=""
cleanup() {
  [ -n "$engine_pid" ] && kill "$engine_pid" 2>/dev/null && wait "$engine_pid" 2>/dev/null
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "windows: making a Wine prefix" >&2
wineboot -i >/dev/null 2>&1
wineserver -w

ctest --test-dir "$build" --output-on-failure --timeout 300

# ---- The Win32 backend against the engine model on Wine's COM5 ----------

failures=0
expect() {  # expect WHAT PATTERN FILE; Windows programs end their lines with CR LF
  if tr -d '\r' < "$3" | grep -qE -- "$2"; then
    echo "  ok: $1"
  else
    echo "  FAILED: $1 (no /$2/ in $(basename "$3"))"
    failures=$((failures + 1))
  fi
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

mkdir -p "$work/memory" "$work/files"
cp "$build/src/VynHw.dll" "$build/tests/vynhw_windows_caller.exe" "$work/"
cat > "$work/engine.scn" <<'SCENARIO'
[engine]
revision = "Ver. TM06J03r"
scan_time_ms = 30
[barcode]
code_type = 0x03
data = VYN128
[barcode]
code_type = 0x08
data = 036000291452
SCENARIO

"$engine_program" --windows "$work/memory" --scenario "$work/engine.scn" --exit-after 60 \
  --verbose > "$work/engine.pty" 2> "$work/engine.log" &
engine_pid=$!
for _ in $(seq 50); do [ -s "$work/engine.pty" ] && break; sleep 0.1; done
pty=$(head -n 1 "$work/engine.pty")
[ -n "$pty" ] || { echo "windows: vynhw-engine printed no pseudo-terminal" >&2; exit 1; }
ln -sf "$pty" "$WINEPREFIX/dosdevices/com5"

# "COM3:" is COM5 here; the pseudo-terminal has no modem lines.
cat > "$work/reader.conf" <<SETTINGS
backend = host
[host]
serial.COM3 = \\\\.\\COM5
serial.assume_cts = yes
memory.folder = $(windows_path "$work/memory")
files.folder = $(windows_path "$work/files")
SETTINGS
# Port log mode 1 from the Windows registry: the DLL reads it with
# RegQueryValueExW and writes \VynPortLog.txt into files.folder.
wine reg add 'HKLM\Drivers\TALMO\Laser' /v PortLog /t REG_DWORD /d 1 /f >/dev/null 2>&1

echo "windows: the Win32 backend on COM5 (assume-CTS: a pseudo-terminal has no modem lines)"
(cd "$work" && VYNHW_SETTINGS=$(windows_path "$work/reader.conf") timeout 60 \
   "$wine" vynhw_windows_caller.exe VynHw.dll --reads 2 --read-limit-ms 3000 --read-pause-ms 50 \
   > caller.out 2> caller.err) || { echo "  FAILED: the caller ended with an error"; failures=$((failures + 1)); }
kill "$engine_pid" && wait "$engine_pid" 2>/dev/null || true
engine_pid=""

expect "LSCHwInit brings the engine up" '^step init 0 ' "$work/caller.out"
expect "the revision comes from the engine" '^revision Ver\. TM06J03r$' "$work/caller.out"
expect "the engine works" '^step firmware_version 0 ' "$work/caller.out"
expect "the configuration is taken" '^step set_configuration 0 ' "$work/caller.out"
expect "first barcode, Code 128" '^read 1 0 13 56594E313238$' "$work/caller.out"
expect "second barcode, UPC-A" '^read 2 0 3 303336303030323931343532$' "$work/caller.out"
expect "LSCHwDeinit" '^step deinit 0 ' "$work/caller.out"
expect "the engine saw its power line in the DLL's mapping" 'power on' "$work/engine.log"
expect "the engine was switched to 115200 over COM5" 'speed 115200' "$work/engine.log"
expect "the engine saw the trigger pulled" 'trigger pulled' "$work/engine.log"
expect "the port log chosen in the registry was written" '.' "$work/files/VynPortLog.txt"

# Without settings the DLL runs on the simulated terminal.
echo "windows: the DLL on its default, the simulated terminal"
(cd "$work" && env -u VYNHW_SETTINGS timeout 60 "$wine" vynhw_windows_caller.exe VynHw.dll \
   --reads 0 > sim.out 2> sim.err) || failures=$((failures + 1))
expect "LSCHwInit on the simulated terminal" '^step init 0 ' "$work/sim.out"

# Paths in a settings file follow Windows rules: a relative scenario lies
# beside the settings file (not in the current folder, where another one
# waits), whether the file is named with \ or with /, and a value with a
# drive stands as it is.
echo "windows: the simulated terminal on the scenario a settings file names"
mkdir -p "$work/sim"
printf '[engine]\r\nrevision = "Ver. TM06J03s"\r\n' > "$work/sim/a.scn"
printf '[engine]\r\nrevision = "Ver. TM06J03c"\r\n' > "$work/a.scn"
printf '[sim]\r\nscenario = a.scn\r\n' > "$work/sim/relative.conf"
printf '[sim]\r\nscenario = %s\r\n' "$(windows_path "$work/sim/a.scn")" > "$work/sim/absolute.conf"
for run in "relative $(windows_path "$work/sim/relative.conf")" "absolute Z:$work/sim/absolute.conf"; do
  name=${run%% *}
  (cd "$work" && VYNHW_SETTINGS=${run#* } timeout 60 "$wine" vynhw_windows_caller.exe VynHw.dll \
     --reads 0 > "$name.out" 2> "$name.err") || failures=$((failures + 1))
  expect "the $name scenario of ${run#* }" '^revision Ver\. TM06J03s$' "$work/$name.out"
done

# Settings naming a backend the DLL does not have: no terminal at all, and the
# reason on the debugger output (Wine's seh channel shows what reaches
# OutputDebugStringW) and, as the settings ask, on standard error.
echo "windows: settings with a backend the DLL does not have"
printf 'backend = hots\r\n[host]\r\ndebug.output = stderr\r\n' > "$work/refused.conf"
(cd "$work" && VYNHW_SETTINGS=$(windows_path "$work/refused.conf") WINEDEBUG=-all,warn+seh \
   timeout 60 "$wine" vynhw_windows_caller.exe VynHw.dll --reads 0 > refused.out 2> refused.err) ||
  failures=$((failures + 1))
refusal="settings: Z:.*refused\\.conf:1: backend: expected sim or host, not 'hots'"
expect "LSCHwInit refuses it" '^step init 1 ' "$work/refused.out"
expect "the reason on standard error" "^Excep@K,1,\\[VYN\\] $refusal" "$work/refused.err"
expect "the reason through OutputDebugStringW" "OutputDebugString.*$refusal" "$work/refused.err"

if [ "$failures" -ne 0 ]; then
  for f in caller.out caller.err engine.log sim.out sim.err relative.out relative.err absolute.out \
           absolute.err refused.out refused.err; do
    echo "---- $f"; cat "$work/$f" 2>/dev/null || true
  done
  echo "windows: $failures check(s) failed" >&2
  exit 1
fi
echo "windows: all tests passed"
