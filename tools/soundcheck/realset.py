"""Real recordings of each sound family, for measuring the generated loops against.

They come from Debian's archive (game and example data packaged under free licences), fetched on
request with `apt-get download` into a cache outside the repository and the build, and never
shipped or committed: only summary statistics of them are (see realref.py). Each was listened
to through its spectrogram and statistics and kept only if it is a field recording of its kind,
not a synthetic loop; `note` says what it is and what is odd about it.
"""

import fnmatch
import os
import pathlib
import re
import subprocess
from dataclasses import dataclass
from typing import Optional



@dataclass(frozen=True)
class Recording:
    family: str
    package: str
    path: str  # inside the package
    note: str
    span_s: Optional[tuple] = None  # the part that is the texture (no fades, no digital silence)
    licence: Optional[str] = None  # where the package's copyright file is not machine-readable

    @property
    def name(self):
        parts = pathlib.PurePosixPath(self.path).parts
        tail = [p for p in parts[-3:] if p not in ("sounds", "soundfx", "data")]
        return f"{self.package.split('-')[0]}:{'/'.join(tail)}"


MG = "/usr/share/games/megaglest/tilesets"
FLARE = "/usr/share/games/flare/mods"
RE = "/usr/share/games/redeclipse/data/sounds/ambience"
FG = "/usr/share/games/flightgear/Sounds"

RECORDINGS = (
    Recording("wind", "flare-game", f"{FLARE}/fantasycore/soundfx/environment/wind_loop.ogg",
              "outdoor wind, gusts over a steady roar, full band"),
    Recording("wind", "megaglest-data", f"{MG}/winter/sounds/wind.ogg",
              "winter wind; its gusts come back about every 2.5 s (an edited loop of a field "
              "recording)"),
    Recording("wind", "lugaru-data", "/usr/share/games/lugaru/Sounds/Wind.ogg",
              "open wind, 22 kHz, a faint tone near 7 kHz"),
    Recording("wind", "redeclipse-data", f"{RE}/morph/stormwind.ogg",
              "storm wind, mono, 17.9 s, nothing below about 50 Hz; where it was recorded is not "
              "said, but no line of its spectrum stands 3 dB over its neighbours and its gusts "
              "do not come back"),
    Recording("ocean", "scorched3d-data",
              "/usr/share/games/scorched3d/data/globalmods/none/data/wav/misc/oceanwaves.wav",
              "waves breaking on a shore about every 6 s; 11 kHz, so only up to ~4.8 kHz"),
    Recording("ocean", "csoundqt-examples", "/usr/share/csoundqt/Examples/SourceMaterials/Seashore.wav",
              "surf on a seashore, full band; only 12.4 s"),
    Recording("rain", "flare-game", f"{FLARE}/empyrean_campaign/soundfx/environment/rain.ogg",
              "steady rain, full band; its low band lifts at 42 s"),
    Recording("rain", "megaglest-data", f"{MG}/birch_forest/sounds/rain.ogg",
              "rain in a wood, a few louder drops and a bird"),
    Recording("rain", "megaglest-data", f"{MG}/autumn/sounds/rain.ogg", "steady rain"),
    Recording("rain", "megaglest-data", f"{MG}/desert2/sounds/rain.wav",
              "rain on a hard surface; fades out after 14.5 s", span_s=(0.0, 14.5)),
    Recording("rain", "ardentryst", "/usr/share/games/ardentryst/Sounds/Rain_Loop.ogg",
              "dense, even rain, cut at 16.6 kHz"),
    Recording("thunder", "redeclipse-data", f"{RE}/morph/stormbolts.ogg",
              "a close strike and its long roll; the file's other strike is cut off by digital "
              "silence", span_s=(27.0, 49.0)),
    Recording("thunder", "flightgear-data-base", f"{FG}/thunder1.wav",
              "one roll dying away into silence, 9.5 s; no rain bed"),
    Recording("thunder", "flightgear-data-base", f"{FG}/thunder2.wav",
              "one roll dying away into silence, 9.5 s; no rain bed"),
    Recording("thunder", "flightgear-data-base", f"{FG}/thunder3.wav",
              "a nearer roll dying away into silence, 9.5 s; no rain bed"),
    Recording("thunder", "cube2-data", "/usr/share/games/cube2/packages/sounds/0ad/thunder_10.ogg",
              "a distant roll from another storm, dying away over 12.5 s, near mono; its lows are "
              "cut (below 100 Hz 15-25 dB under its peak near 300 Hz, where the others peak "
              "near 40 Hz), as a small microphone or an edit leaves them; its waveform correlates "
              "0.03-0.04 with the other four at best",
              licence="CC-BY-3.0 (the copyright file's `Files: *` stanza: no other stanza's "
                      "patterns name packages/sounds/0ad, though one under CC-BY-SA-3.0 lists "
                      "Wildfire Games, who make 0 A.D.)"),
    Recording("fire", "ardentryst", "/usr/share/games/ardentryst/Sounds/fire_loop.ogg",
              "crackling fire, 9.3 s"),
    Recording("fire", "wesnoth-1.16-data", "/usr/share/games/wesnoth/1.16/data/core/sounds/ambient/campfire.ogg",
              "campfire, crackles over a roar, 9.6 s",
              licence="GPL-2 (the package's copyright file, which is not machine-readable)"),
    Recording("fire", "minetest-data",
              "/usr/share/games/minetest/games/minetest_game/mods/fire/sounds/fire_large.ogg",
              "a large fire, 8.4 s, cut near 10 kHz"),
    Recording("forest", "megaglest-data", f"{MG}/birch_forest/sounds/day.ogg",
              "a birch wood by day: leaves, air, distant birds"),
    Recording("forest", "megaglest-data", f"{MG}/dark_forest/sounds/day.ogg",
              "a dark wood by day, birds further off"),
    Recording("forest", "megaglest-data", f"{MG}/dark_forest/sounds/night.ogg",
              "a wood at night, insects and a far owl"),
    Recording("forest", "megaglest-data", f"{MG}/fernland/sounds/night.ogg",
              "a summer night, crickets pulsing"),
    Recording("forest", "redeclipse-data", f"{RE}/forest3.ogg",
              "a wood, birds at several distances; 22 kHz"),
    Recording("birds", "megaglest-data", f"{MG}/spring/sounds/day.ogg", "birdsong in spring"),
    Recording("birds", "megaglest-data", f"{MG}/fernland/sounds/day.ogg",
              "several birds singing close by"),
    Recording("birds", "megaglest-data", f"{MG}/autumn/sounds/sunny_day.ogg",
              "birds chattering on a sunny day"),
    Recording("birds", "supertuxkart-data", "/usr/share/games/supertuxkart/data/sfx/exotic-birds_2.ogg",
              "tropical birds calling over a quiet background, 16.8 s"),
    Recording("cave", "flare-game", f"{FLARE}/fantasycore/soundfx/environment/cave_droplets_loop.ogg",
              "drops falling into water in a cave, 10.1 s"),
)

# What was looked at and left out, so that nobody searches the same packages again.
LEFT_OUT = (
    "steam: no recording of a kettle, a vent or boiling water of 4 s or more was found "
    "(hedgewars-data, hyperrogue-music, minetest-mod-xdecor: 2-3 s effects; orage-data "
    "Boiling.wav: 1.8 s at 11 kHz; tuxpaint-stamps-default kettle.ogg: 0.9 s; redeclipse-data "
    "vapour.ogg: a designed 4 s hiss with fades, lava1.ogg: lava, not water)",
    "cave: caveexpress-data cave1/cave2 are designed ambiences with drips on a clock; "
    "redeclipse-data cavedrip and cube2-data amb_waterdrip_2 are under 2 s",
    "ocean: flightgear-data-base wave.wav is 5 s at 11 kHz; lgeneral-data sea.wav is empty",
    "wind: redeclipse-data wind/wastewind and flare cave_wind_loop carry steady tones (synthetic "
    "or processed); megaglest winter_forest/wind.ogg is winter/wind.ogg coded again "
    "(correlation 0.999); redeclipse-data hollowwind and blowwind are one file twice (correlation "
    "1.0) with lines at 285 Hz, 6.1 and 7.5 kHz 8-10 dB over their neighbours, morph/wind1 and "
    "wind2 are 9.2 and 5.4 s; flightgear-data-base wind.wav and wind1.wav are 2.5 and 8.5 s; "
    "7kaa-data WIND.WAV is 14.9 s of 8-bit sound at 11 kHz",
    "scorched3d-data birds and rain: 11 kHz, shorter or thinner than those kept",
    "thunder: flightgear-data-base thunder.wav (9.2 s) and castle-game-engine-doc "
    "game_3d_sound thunder.wav (6.0 s) are at 8 kHz, so would cut the family's band to 3.6 kHz; "
    "supertuxkart-data sfx/thunder.ogg (2.4 s), supertux-data sounds/thunder.wav (3.8 s), "
    "gl-117-data thunder1.wav (2.2 s), 7kaa-data THUNDER.WAV (3.4 s), scorched3d-data "
    "misc/thunder*.wav and apoc thunder.wav (2.4-5.4 s, 11-22 kHz), searchandrescue-data "
    "thunder_faint/moderate/loud.wav (3.3-3.8 s, 11 kHz), pachi-data storm.wav (3.3 s) and "
    "hyperrogue-music storm.ogg (1.2 s) are single claps too short to measure as a texture; "
    "wordwarvi-sound synthetic_thunder_short.ogg is synthetic by its name and supertux-data "
    "bright_thunders.ogg is music",
)


def cache_dir():
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return pathlib.Path(base) / "velkin-mixer" / "real"


def local_path(recording, cache=None):
    return (cache or cache_dir()) / "files" / recording.package / recording.path.lstrip("/")


def _package_deb(package, cache):
    debs = cache / "debs"
    found = sorted(debs.glob(f"{package}_*.deb"))
    if found:
        return found[-1]
    debs.mkdir(parents=True, exist_ok=True)
    # apt-get download leaves the package in the working directory; nothing is installed.
    if subprocess.run(["apt-get", "download", "-q", package], cwd=debs).returncode != 0:
        raise RuntimeError(f"apt-get download {package} failed (are the package lists there? "
                           "`apt-get update` fetches them)")
    found = sorted(debs.glob(f"{package}_*.deb"))
    if not found:
        raise RuntimeError(f"apt-get download {package} left no package in {debs}")
    return found[-1]


def _extract(deb, members, target):
    """Takes only the named files out of a package, without installing it."""
    target.mkdir(parents=True, exist_ok=True)
    listing = subprocess.run(["dpkg-deb", "-c", str(deb)], check=True, capture_output=True, text=True)
    names = {line.split()[-1] for line in listing.stdout.splitlines() if line}
    wanted = sorted({"." + m for m in members} & names)
    tar = subprocess.Popen(["dpkg-deb", "--fsys-tarfile", str(deb)], stdout=subprocess.PIPE)
    subprocess.run(["tar", "-x", "-C", str(target), *wanted], stdin=tar.stdout, check=True)
    tar.wait()


def fetch(recordings=RECORDINGS, cache=None, log=print):
    """Every recording in the cache, downloading and unpacking what is missing; returns the
    licence text of each package's files, by recording."""
    cache = cache or cache_dir()
    by_package = {}
    for r in recordings:
        by_package.setdefault(r.package, []).append(r)
    licences = {}
    for package, members in by_package.items():
        missing = [r for r in members if not local_path(r, cache).exists()]
        copyright_file = cache / "files" / package / "usr/share/doc" / package / "copyright"
        if missing or not copyright_file.exists():
            log(f"fetching {package}")
            deb = _package_deb(package, cache)
            _extract(deb, [r.path for r in members] + [f"/usr/share/doc/{package}/copyright"],
                     cache / "files" / package)
            # Some of these packages are a gigabyte; only the few files taken out are kept.
            version_file(package, cache).write_text(deb.name.split("_")[1].replace("%3a", ":") + "\n")
            deb.unlink()
        text = copyright_file.read_text(errors="replace") if copyright_file.exists() else ""
        for r in members:
            licences[r] = r.licence or licence_of(text, r.path)
    return licences


def version_file(package, cache=None):
    return (cache or cache_dir()) / "files" / package / "VERSION"


def licence_of(copyright_text, path):
    """The licence a machine-readable Debian copyright file gives a path: the last `Files:`
    stanza whose patterns match it (paths there are relative to the source tree, so a pattern
    matches the path's tail)."""
    found = "unknown (see the package's copyright file)"
    for stanza in re.split(r"\n\s*\n", copyright_text):
        files = re.search(r"^Files:(.*(?:\n[ \t].*)*)", stanza, re.M)
        licence = re.search(r"^License:[ \t]*(\S.*)$", stanza, re.M)
        if not files or not licence:
            continue
        for pattern in files.group(1).split():
            if pattern == "*" or any(fnmatch.fnmatch("/".join(path.split("/")[i:]), pattern)
                                     for i in range(1, len(path.split("/")))):
                found = licence.group(1).strip()
                break
    return found


def read(recording, cache=None):
    """The recording as mono float samples and its rate, cut to its span."""
    import soundfile

    data, rate = soundfile.read(str(local_path(recording, cache)), dtype="float64", always_2d=True)
    mono = data.mean(axis=1)
    if recording.span_s:
        lo, hi = (int(round(t * rate)) for t in recording.span_s)
        mono = mono[lo:hi]
    return mono, rate


def families():
    return sorted({r.family for r in RECORDINGS})


def of_family(family):
    return [r for r in RECORDINGS if r.family == family]
