#!/usr/bin/env bash
# Whole-program figures: start-up time, memory, threads, CPU share, output streams.
# Usage: bench/app_figures.sh <build dir>   (needs Xvfb, xdotool and strace)
set -euo pipefail
build=${1:-build}
exec /usr/bin/python3 "$(dirname "$0")/app/figures.py" "$build" "${@:2}"
