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
