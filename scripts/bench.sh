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
# terminal's platform calls (simulator), for two run lengths: the difference
# over the extra reads is the steady cost of one read.
collected() {  # toggle pattern, reads
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
    "--toggle-collect=$1" "$bench" reads "$2" 2>&1 | sed -n 's/.*Collected : //p'
  rm -f "$out"
}
short=200
long=400
all_short=$(collected '*RunReads*' $short)
all_long=$(collected '*RunReads*' $long)
sim_short=$(collected 'vyn::sim::*Adapter::*' $short)
sim_long=$(collected 'vyn::sim::*Adapter::*' $long)
per_read_all=$(( (all_long - all_short) / (long - short) ))
per_read_sim=$(( (sim_long - sim_short) / (long - short) ))
echo "## Instructions per read (callgrind)"
echo
echo "| | instructions |"
echo "|---|---:|"
echo "| whole read (start, polls, stop) | $per_read_all |"
echo "| of which the simulator | $per_read_sim |"
echo "| of which the driver | $(( per_read_all - per_read_sim )) |"
