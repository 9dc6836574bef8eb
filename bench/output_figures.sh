#!/usr/bin/env bash
# Real-path output figures: the program on private PulseAudio servers (44.1 and 48 kHz null
# sinks) with 0, 4 and 7 channels playing, control latency, server crashes and a late server;
# then the measurements behind the output's design.
# Usage: bench/output_figures.sh <build dir>   (needs pulseaudio, pactl, Xvfb)
set -euo pipefail
build=${1:-build}
here="$(dirname "$0")/output"
/usr/bin/python3 "$here/figures.py" "$build" "${@:2}"
echo "-- the output's shape, compared (bench/output/choice.py)"
/usr/bin/python3 "$here/choice.py" "$build"
