#!/usr/bin/env bash
# Runs the random sessions over many seeds, split over parallel processes.
#   scripts/soak.sh [SEEDS [JOBS [FIRST]]]
# SEEDS sessions (default 10000) from seed FIRST (default 1), in JOBS
# processes (default: the number of cores). Each failing range names its first
# failing seed; VYNHW_SEED=N build/release/tests/vynhw_tests
# --gtest_filter='RandomSession*' replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

seeds=${1:-10000}
jobs=${2:-$(nproc)}
first=${3:-1}
last=$((first + seeds - 1))

scripts/build.sh release >/dev/null
program=build/release/tests/vynhw_tests
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

start=$(date +%s)
chunk=$(((seeds + jobs - 1) / jobs))
pids=()
for ((from = first; from <= last; from += chunk)); do
  to=$((from + chunk - 1 > last ? last : from + chunk - 1))
  VYNHW_SEEDS="$from-$to" "$program" --gtest_filter='RandomSession*' \
    >"$logs/$from-$to.log" 2>&1 &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
elapsed=$(($(date +%s) - start))

for log in "$logs"/*.log; do
  if ! grep -q '^\[  PASSED  \] 1 test' "$log"; then
    echo "seeds $(basename "$log" .log): violation" >&2
    grep -m1 -o 'seed [0-9]* (VYNHW_SEED=[0-9]*)' "$log" >&2 || tail -n 20 "$log" >&2
  fi
done
echo "random sessions: seeds $first-$last, $jobs processes, ${elapsed} s, $failed failing ranges"
[ "$failed" -eq 0 ]
