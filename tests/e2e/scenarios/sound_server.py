"""The sound server goes away and comes back (a crash, a restart of the desktop's server), or
is not there yet when the program starts: the program keeps running and answering, says so
once, and plays again when a server is back. Each scenario starts its own PulseAudio server
with a null sink, as it starts its own X server."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from driver import Sandbox, check, wait_for
from mixer import SEEDED_LABELS, SEEDED_SOUNDS, open_board, parse_channel_text
from scenarios import scenario

HERE = os.path.dirname(os.path.abspath(__file__))
PRIVATE_PULSE = os.path.join(HERE, "..", "..", "pulse", "private_pulse.sh")


def running(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


class PulseServer:
    """A private server; started again after a kill, it answers on the same socket."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="velkin-e2e-pulse-")
        self.address = f"unix:{self.folder}/native"
        self.pid = None

    def start(self):
        out = subprocess.run([PRIVATE_PULSE, self.folder, "48000"], capture_output=True,
                             text=True, check=True, timeout=60)
        self.pid = int(out.stdout.split()[0])

    def kill(self, sig=signal.SIGKILL):
        """Ends the server (a crash, by default) and waits until it is gone. It runs in its
        own session, not as our child, so its end shows in /proc."""
        if self.pid is None:
            return
        pid, self.pid = self.pid, None
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            return
        wait_for("the sound server to be gone", lambda: not running(pid), 10.0)

    def our_streams(self):
        listing = subprocess.run(["pactl", "list", "sink-inputs"], capture_output=True,
                                 text=True, timeout=10,
                                 env=dict(os.environ, PULSE_SERVER=self.address)).stdout
        return len(re.findall(r'application.name = "Velkin Mixer"', listing))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill(signal.SIGTERM)
        shutil.rmtree(self.folder, ignore_errors=True)


PLAYING = 0.2


def start_playing(sandbox, server):
    """The seeded board with every channel audible, started on `server`."""
    app = sandbox.start(audio_driver=None, extra_env={"PULSE_SERVER": server.address})
    app.wait_window()
    board = open_board(app)
    board.wait_labels(SEEDED_LABELS)
    for index in range(len(SEEDED_SOUNDS)):
        board.set_volume(index, PLAYING)
    return app, board


def server_lines(app):
    return [line for line in app.stderr().splitlines() if "sound server" in line]


@scenario
def sound_server_gone_and_back(binary, keep):
    """Seven channels play; the server is killed twice. While it is gone the board still
    takes changes and saves them; each loss is said once; the stream comes back each time."""
    with Sandbox(binary, keep) as sandbox, PulseServer() as server:
        server.start()
        app, board = start_playing(sandbox, server)
        wait_for("the mix to play on the server", lambda: server.our_streams() == 1, 30.0)
        for outage, volume in enumerate([0.5, 0.7], start=1):
            server.kill()
            board.set_volume(0, volume)  # answered and saved with no server
            wait_for("the change to be saved while the server is gone",
                     lambda: f'"volume":{volume}' in sandbox.store.read()["ondrel_channels_json"],
                     20.0)
            check(app.running(), "the program ended when the server went away")
            server.start()
            back = time.monotonic()
            wait_for("the mix to play again", lambda: server.our_streams() == 1, 20.0)
            print(f"figure: sound back {time.monotonic() - back:.2f} s after the server's "
                  f"return (outage {outage})", flush=True)
            lines = server_lines(app)
            check(len(lines) == outage, f"expected {outage} line(s) about the sound server "
                  f"after {outage} outage(s), got:\n" + "\n".join(lines))
        check(app.end_by(signal.SIGTERM) == 0, f"no clean end; stderr:\n{app.stderr()}")
        parse_channel_text(sandbox.store.read()["ondrel_channels_json"],
                           [(s, "0.7" if i == 0 else str(PLAYING))
                            for i, s in enumerate(SEEDED_SOUNDS)])


@scenario
def sound_server_late(binary, keep):
    """No server when the program starts: it starts, answers and saves, silent; once a server
    appears it plays there."""
    with Sandbox(binary, keep) as sandbox, PulseServer() as server:
        app, board = start_playing(sandbox, server)
        wait_for("the board to be saved", lambda: sandbox.store.exists(), 20.0)
        check(server_lines(app), "nothing said about the missing sound server")
        server.start()
        back = time.monotonic()
        wait_for("the mix to play once a server is there", lambda: server.our_streams() == 1,
                 20.0)
        print(f"figure: sound {time.monotonic() - back:.2f} s after a server appeared",
              flush=True)
        check(app.end_by(signal.SIGTERM) == 0, f"no clean end; stderr:\n{app.stderr()}")
