#!/usr/bin/env bash
# The performance report of docs/performance.md: builds a release and prints
# the wire times against the protocol minimum, allocations, instructions per
# read (callgrind) and peak memory. Not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh release >/dev/null
bench=build/release/bench/vynhw_bench

echo "## Wire time, minimum, allocations"
echo
"$bench" table
echo

echo "## Peak memory (bounded records, the default)"
echo
"$bench" reads 1000000
"$bench" download 16384
echo

if ! command -v valgrind >/dev/null; then
  echo "valgrind is not installed: no instruction counts (apt-get install valgrind)"
  exit 0
fi

# Instructions in the reads loop (driver and simulator) and in the simulated
# terminal's platform calls (simulator), for two run lengths after the same
# warm-up: the difference over the extra reads is the steady cost of one.
# Two loops: reads as callers make them (polled every 50 ms) and decodes as
# the tool makes them (LSCHwGetDecodeResult asked again at once).
collected() {  # toggle pattern, mode, count
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
    "--toggle-collect=$1" "$bench" "$2" "$3" 2>&1 | sed -n 's/.*Collected : //p'
  rm -f "$out"
}
short=200
long=400
echo "## Instructions per read (callgrind)"
echo
echo "| | whole | simulator | driver |"
echo "|---|---:|---:|---:|"
for row in "reads:RunReads:read, polled every 50 ms" "decodes:RunDecodes:decode, asked again at once"; do
  mode=${row%%:*}
  rest=${row#*:}
  loop=${rest%%:*}
  what=${rest#*:}
  all_short=$(collected "*$loop*" "$mode" $short)
  all_long=$(collected "*$loop*" "$mode" $long)
  sim_short=$(collected 'vyn::sim::*Adapter::*' "$mode" $short)
  sim_long=$(collected 'vyn::sim::*Adapter::*' "$mode" $long)
  all=$(( (all_long - all_short) / (long - short) ))
  sim=$(( (sim_long - sim_short) / (long - short) ))
  echo "| $what | $all | $sim | $(( all - sim )) |"
done

# The same decodes made by a C program linked with libVynHw.so, as a reader
# library makes them: the exports reached through the dynamic linker, the
# library's code built position-independent, and its thread-locals reached
# from a shared object. Beside it the static figure of the row above and the
# calls into the dynamic loader's __tls_get_addr per decode.
so_caller=build/release/bench/vynhw_so_caller
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[engine]\nrepeat_barcodes = yes\n[barcode]\ncode_type = 0x08\ndata = 4912345678904\n' \
  > "$work/bench.scn"
printf '[sim]\nscenario = bench.scn\n' > "$work/bench.conf"
so_collected() {  # count; prints the instructions and the __tls_get_addr calls
  VYNHW_SETTINGS=$work/bench.conf valgrind --tool=callgrind --callgrind-out-file="$work/out" \
    --collect-atstart=no --toggle-collect=RunDecodes "$so_caller" decodes "$1" 2>&1 |
    sed -n 's/.*Collected : //p'
  # Calls by callee; the file names a function in full once, then by its number.
  awk '/^c?fn=\([0-9]+\) / { match($0, /\([0-9]+\)/); name[substr($0, RSTART, RLENGTH)] = substr($0, RSTART + RLENGTH + 1) }
       /^cfn=/ { match($0, /\([0-9]+\)/); callee = name[substr($0, RSTART, RLENGTH)] }
       /^calls=/ { split(substr($0, 7), count, " "); if (callee == "__tls_get_addr") calls += count[1] }
       END { print calls + 0 }' "$work/out"
}
read -r so_short so_short_tls < <(so_collected $short | paste -sd' ')
read -r so_long so_long_tls < <(so_collected $long | paste -sd' ')
static_short=$(collected '*RunDecodes*' decodes $short)
static_long=$(collected '*RunDecodes*' decodes $long)
echo
echo "## A C caller of libVynHw.so (callgrind)"
echo
echo "| | instructions per decode | calls of __tls_get_addr per decode |"
echo "|---|---:|---:|"
echo "| static library (vynhw_bench decodes) | $(( (static_long - static_short) / (long - short) )) | 0 |"
echo "| libVynHw.so from C (vynhw_so_caller decodes) | $(( (so_long - so_short) / (long - short) )) | $(( (so_long_tls - so_short_tls) / (long - short) )) |"
