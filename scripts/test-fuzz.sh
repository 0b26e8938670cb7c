#!/usr/bin/env bash
# The fuzz stage of the test command: every fuzz target of the sanitize
# build for a short bounded time (VYNHW_FUZZ_SECONDS, 20 by default), as
# many at once as there are cores. Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/fuzz.sh "${VYNHW_FUZZ_SECONDS:-20}"
