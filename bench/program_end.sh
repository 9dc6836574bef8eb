#!/usr/bin/env bash
# Ends the store harness by SIGTERM at 1,000 random instants (make test does 60) and prints
# how many acknowledged changes reached the disk and the longest end.
set -euo pipefail
build=${1:-build}
VELKIN_END_RUNS=${VELKIN_END_RUNS:-1000} "$build/tests/store/store_crash_test" \
    --gtest_filter='Signals/EndBySignal.*/SIGTERM' | grep -E '^(SIGTERM|\[  (PASSED|FAILED))'
