#!/usr/bin/env bash
# Screenshots of the sound picker (full list, filtered, no match) and the sound library
# (some sounds switched off), taken from the real program under Xvfb and driven with
# xdotool. Usage: tools/screenshots-sheets.sh [build-dir] [out-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
out=${2:-screenshots}
program=$build/velkin-mixer
[ -x "$program" ] || { echo "screenshots-sheets: no $program; build first" >&2; exit 1; }
mkdir -p "$out"

work=$(mktemp -d)
xvfb_pid=
app_pid=
finish() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

# A free display number: the first without a lock file.
display=90
while [ -e /tmp/.X$display-lock ]; do display=$((display + 1)); done
Xvfb :$display -screen 0 480x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=:$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# Three sounds switched off near the top of the list, so the library shows both switch
# states on its first screen.
export XDG_CONFIG_HOME=$work/config
# A runtime folder and a session bus of nobody else's: a copy of the program already running
# for the user would otherwise be shown instead of this one.
export XDG_RUNTIME_DIR=$work DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
mkdir -p "$XDG_CONFIG_HOME/velkin-mixer"
cat > "$XDG_CONFIG_HOME/velkin-mixer/preferences.json" <<'JSON'
{"ondrel_disabled_sound_ids_json": "[\"ocean_calm\",\"rain\",\"wind_gust\"]"}
JSON
chmod 600 "$XDG_CONFIG_HOME/velkin-mixer/preferences.json"

export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
"$program" >"$work/program.log" 2>&1 &
app_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Velkin Mixer$' | head -n1)
sleep 2

shot() {
    import -window "$window" "$out/$1.png"
    echo "screenshots-sheets: $out/$1.png"
}
# The app bar's actions sit at its end, 48 wide, 4 from the edge, in a 64-high bar.
width=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
click_action() { # $1: position from the end, 0 = last
    xdotool mousemove --window "$window" $((width - 4 - 24 - 48 * $1)) 32 click 1
}

click_action 0 # Add channel
sleep 1.2
shot picker-open
xdotool type --delay 60 "rain"
sleep 0.6
shot picker-filtered
xdotool key --delay 40 ctrl+a BackSpace
xdotool type --delay 60 "ogg"
sleep 0.6
shot picker-no-match
xdotool key Escape
sleep 1

click_action 1 # Sound library
sleep 1.2
shot library-open
xdotool type --delay 60 "ocean"
sleep 0.6
shot library-filtered
