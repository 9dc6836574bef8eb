#!/usr/bin/env bash
# What a dragged volume slider costs with seven channels playing on a private PulseAudio server:
# CPU of the program and the server, and file writes per second.
# Usage: bench/drag_figures.sh <build dir> [drag_figures.py options]
#   (needs Xvfb, dbus-daemon, pulseaudio and pactl)
# With VELKIN_BENCH_BASELINE naming another velkin-mixer, the same figures for it too.
set -euo pipefail
build=${1:-build}
baseline=()
if [ -n "${VELKIN_BENCH_BASELINE:-}" ]; then
    baseline=(--baseline "$VELKIN_BENCH_BASELINE")
fi
exec /usr/bin/python3 "$(dirname "$0")/store/drag_figures.py" "$build" "${baseline[@]}" "${@:2}"
