#!/usr/bin/env bash
# Whole-program figures: start-up time, memory, threads, CPU share, output streams.
# Usage: bench/app_figures.sh <build dir> [figures.py options]
#   (needs Xvfb, dbus-daemon, pulseaudio, pactl and strace)
# With VELKIN_BENCH_BASELINE naming another velkin-mixer (make bench BASELINE=...), the same
# figures are given for it too.
set -euo pipefail
build=${1:-build}
baseline=()
if [ -n "${VELKIN_BENCH_BASELINE:-}" ]; then
    baseline=(--baseline "$VELKIN_BENCH_BASELINE")
fi
exec /usr/bin/python3 "$(dirname "$0")/app/figures.py" "$build" "${baseline[@]}" "${@:2}"
