#!/usr/bin/env bash
# The fuzz stage of the test command: every fuzz target of the sanitize
# build for a short bounded time (VYNHW_FUZZ_SECONDS, 20 by default), as
# many at once as there are cores. Any finding fails the run. The seed is
# fixed (VYNHW_FUZZ_SEED, 1 by default): the same commit walks the same
# inputs in the same order on every run, as far as its time reaches, so a
# red stage comes back when run again; exploring is for scripts/fuzz.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
export VYNHW_FUZZ_SEED=${VYNHW_FUZZ_SEED:-1}
scripts/fuzz.sh "${VYNHW_FUZZ_SECONDS:-20}"
