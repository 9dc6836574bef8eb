#!/usr/bin/env bash
# Starts a saved board of 10,000 channels under Xvfb and ends it with SIGTERM: how long the
# window takes, when start-up work is over, how much memory it holds, and that every channel
# comes through. make test does the same with 65 channels (e2e_large_boards).
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
/usr/bin/python3 tests/e2e/run.py --binary "$build/velkin-mixer" --timeout 1500 \
    ten_thousand_channels
