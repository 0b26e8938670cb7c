#!/usr/bin/env bash
# Runs the fuzz targets of the sanitize build for a while each, several at
# once, and prints what each one did (executions, coverage, corpus).
#   scripts/fuzz.sh [SECONDS [TARGET...]]
# SECONDS defaults to 60; no TARGET runs them all. VYNHW_FUZZ_PARALLEL (the
# number of cores by default) caps the targets running at once;
# VYNHW_FUZZ_BUILD names another folder of targets; VYNHW_FUZZ_SEED fixes
# libFuzzer's random seed (a fresh one each run by default). Each run
# starts from the seeds in fuzz/corpus/TARGET and keeps what it found in
# build/fuzz/corpus/TARGET; a failing input is written to build/fuzz/found/
# and fails the script: add it to fuzz/corpus/TARGET as a regression.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
build=${VYNHW_FUZZ_BUILD:-build/sanitize/fuzz}
work=build/fuzz
parallel=${VYNHW_FUZZ_PARALLEL:-$(nproc)}
seed=${VYNHW_FUZZ_SEED:+-seed=$VYNHW_FUZZ_SEED}

if [ ! -d "$build" ]; then
  echo "no fuzz targets in $build: run scripts/build.sh sanitize first" >&2
  exit 2
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for binary in "$build"/*_fuzz; do targets+=("$(basename "${binary%_fuzz}")"); done
fi

dictionary() {
  case "$1" in
    scenario_reader | session) echo "-dict=fuzz/scenario.dict" ;;
    configuration_reader) echo "-dict=fuzz/configuration.dict" ;;
    settings_reader) echo "-dict=fuzz/settings.dict" ;;
    session_reader) echo "-dict=fuzz/session.dict" ;;
    trace_reader) echo "-dict=fuzz/trace.dict" ;;
    arguments) echo "-dict=fuzz/arguments.dict" ;;
  esac
}

run_one() {
  local target=$1
  mkdir -p "$work/corpus/$target" "$work/found" "$work/logs"
  # One slow input is a finding, long before CTest's time-out. Leaks are
  # looked for where the suite runs each target over its seeds: here the
  # check would halve the executions.
  ASAN_OPTIONS=${ASAN_OPTIONS:-}:abort_on_error=1 \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1} \
    "$build/${target}_fuzz" $(dictionary "$target") $seed -max_total_time="$seconds" -timeout=30 \
      -detect_leaks=0 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/found/$target-" \
      "$work/corpus/$target" "fuzz/corpus/$target" >"$work/logs/$target.log" 2>&1
}

summary() {
  local target=$1 status=$2 log="$work/logs/$1.log"
  local runs cov corpus
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)
  corpus=$(grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" | tail -1)
  printf '%-22s %s  runs %s  %s  %s\n' "$target" "$status" "${runs:-?}" "${cov:-?}" "${corpus:-?}"
}

declare -A pids
failed=0
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run_one "$target" &
  pids[$target]=$!
done
for target in "${targets[@]}"; do
  if wait "${pids[$target]}"; then
    summary "$target" ok
  else
    summary "$target" FAILED
    tail -n 40 "$work/logs/$target.log" >&2
    failed=1
  fi
done
exit $failed
