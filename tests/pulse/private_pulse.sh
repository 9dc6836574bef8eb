#!/usr/bin/env bash
# Starts a private PulseAudio server for a test or a figures run, the way tests start their
# own Xvfb: a null sink at the given rate as the default sink, its socket in the given folder,
# nothing shared with any other server on the machine.
#
#   tests/pulse/private_pulse.sh FOLDER RATE    prints "PID SOCKET" once the server answers
#
# The caller stops it with kill PID; PULSE_SERVER=unix:SOCKET reaches it.
set -euo pipefail
folder=$1
rate=$2
mkdir -p "$folder/runtime" "$folder/state"
socket="$folder/native"
cat > "$folder/server.pa" <<PA
load-module module-null-sink sink_name=null rate=$rate sink_properties=device.description=Null
load-module module-native-protocol-unix socket=$socket auth-anonymous=1
set-default-sink null
PA
# setsid runs the server in its own session and in place: $! is the server's own pid.
HOME="$folder" XDG_RUNTIME_DIR="$folder/runtime" PULSE_RUNTIME_PATH="$folder/runtime" \
PULSE_STATE_PATH="$folder/state" \
    setsid pulseaudio -n -F "$folder/server.pa" --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no --realtime=no --high-priority=no --log-target=stderr \
    --log-level=error </dev/null >>"$folder/server.log" 2>&1 &
pid=$!
for _ in $(seq 100); do
    if PULSE_SERVER="unix:$socket" pactl info >/dev/null 2>&1; then
        echo "$pid $socket"
        exit 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
        break
    fi
    sleep 0.1
done
echo "private_pulse: the server did not start (see $folder/server.log)" >&2
kill "$pid" 2>/dev/null || true
exit 1
