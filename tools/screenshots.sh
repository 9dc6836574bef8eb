#!/usr/bin/env bash
# Renders the real program under Xvfb into screenshots/*.png: a fresh start, a restored
# board of twelve channels, and each of the four board themes. Every shot runs with its own
# preferences folder and silent audio, so nothing of the user's is read or changed.
# Usage: tools/screenshots.sh [build dir] [out dir]   (defaults: build, screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program="$build/velkin-mixer"
out=${2:-screenshots}
[ -x "$program" ] || { echo "screenshots: no program at $program; build it first" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run is missing (make setup)" >&2; exit 1; }
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Writes a preferences file: theme index, then sound:volume pairs (none: the key is left
# out and the program seeds its default board).
write_preferences() {
    local folder=$1 theme=$2
    shift 2
    mkdir -p "$folder/velkin-mixer"
    python3 - "$folder/velkin-mixer/preferences.json" "$theme" "$@" <<'PY'
import json, sys, uuid
path, theme, pairs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
values = {"ondrel_theme_index": theme}
if pairs:
    channels = []
    for n, pair in enumerate(pairs):
        sound, volume = pair.split(":")
        channels.append({"id": str(uuid.UUID(int=n + 1, version=4)), "soundId": sound,
                         "volume": float(volume)})
    values["ondrel_channels_json"] = json.dumps(channels, separators=(",", ":"))
with open(path, "w") as f:
    json.dump(values, f)
PY
}

# Starts the program with XDG_CONFIG_HOME=$2 and saves its window as $out/$1.png.
shoot() {
    local name=$1 config=$2
    # A runtime folder and a session bus of nobody else's: a copy of the program already
    # running for the user would otherwise be shown instead of this one.
    XDG_CONFIG_HOME="$config" SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$config" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$config/no-bus" \
        xvfb-run -a -s "-screen 0 1024x1024x24" bash -c '
            "$1" & pid=$!
            window=$(timeout 120 xdotool search --sync --name "^Velkin Mixer$" | head -1)
            sleep 2 # let the first frames settle
            import -window "$window" "$2"
            kill "$pid"; wait "$pid" 2>/dev/null || true
        ' _ "$program" "$out/$name.png"
    echo "screenshots: $out/$name.png"
}

mkdir -p "$scratch/fresh"
shoot fresh-start "$scratch/fresh"

write_preferences "$scratch/twelve" 0 \
    wind:0.8 ocean:0.35 rain:0.6 thunder:0.2 fire:0.5 forest:0.0 \
    birds:0.45 steam:1.0 cave_drip:0.3 ocean_calm:0.7 rain_heavy:0.15 no_such_sound:0.9
shoot restored-twelve-channels "$scratch/twelve"

themes=(walnut oak fabric night)
for index in 0 1 2 3; do
    write_preferences "$scratch/theme-$index" "$index" \
        wind:0.8 ocean_calm:0.35 rain:0.6 fire:0.5 birds:0.45
    shoot "theme-${themes[$index]}" "$scratch/theme-$index"
done

# The sound picker and the sound library have a script of their own.
bash tools/screenshots-sheets.sh "$build" "$out"
