#!/usr/bin/env bash
# How every sound repeats when played alone for ten minutes, as the exact loop and varied:
# periodicity, recurrence, splices and texture, rendered offline through the engine.
# Usage: bench/repetition_figures.sh <build dir> [repeatcheck.py options, e.g. --minutes 5]
set -euo pipefail
build=${1:-build}
exec /usr/bin/python3 "$(dirname "$0")/../tools/soundcheck/repeatcheck.py" \
    --renderer "$build/tools/render/velkin-render" --assets "$build/assets/audio" "${@:2}"
