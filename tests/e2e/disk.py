"""The program on a tiny disk of its own (private_disk.py), for the cases a real full or
read-only disk shows: the test fills it, frees it and makes it read-only while the program
runs, and reads what is on it."""

import os
import select
import subprocess
import sys
import tempfile

from driver import check

HERE = os.path.dirname(os.path.abspath(__file__))


def _namespace_command():
    """How to enter a private mount namespace here, as root or not."""
    if os.geteuid() == 0:
        return ["unshare", "--mount", "--propagation", "private"]
    return ["unshare", "--user", "--map-root-user", "--mount", "--propagation", "private"]


def unavailable():
    """Why there can be no private disk here (a container may forbid namespaces or mounts), or
    None when there can."""
    folder = tempfile.mkdtemp(prefix="velkin-disk-check-")
    try:
        result = subprocess.run(_namespace_command() + ["mount", "-t", "tmpfs", "-o", "size=64k",
                                                        "tmpfs", folder],
                                capture_output=True, text=True, timeout=20)
    except (OSError, subprocess.TimeoutExpired) as error:
        return f"cannot run unshare: {error}"
    finally:
        os.rmdir(folder)
    if result.returncode != 0:
        return f"no private mount namespace with a tmpfs: {result.stderr.strip()}"
    return None


class PrivateDisk:
    """The sandbox's configuration folder as a tmpfs of `size` that only the program sees.
    Files put under `seed` before the start are on it from the start; what is on it when the
    program has ended is under `after`."""

    def __init__(self, sandbox, size="64k"):
        self.sandbox = sandbox
        self.size = size
        self.seed = os.path.join(sandbox.work, "disk-seed")
        self.after = os.path.join(sandbox.work, "disk-after")
        os.makedirs(os.path.join(self.seed, "velkin-mixer"))
        self._control_path = os.path.join(sandbox.work, "disk-control")
        self._replies_path = os.path.join(sandbox.work, "disk-replies")
        os.mkfifo(self._control_path)
        os.mkfifo(self._replies_path)
        self._control = os.open(self._control_path, os.O_RDWR)
        self._replies = os.open(self._replies_path, os.O_RDWR)
        self._pending = b""

    def put_store(self, content):
        with open(os.path.join(self.seed, "velkin-mixer", "preferences.json"), "wb") as f:
            f.write(content)

    def start(self, **kwargs):
        pid_file = os.path.join(self.sandbox.work, "disk-program.pid")
        prefix = _namespace_command() + [
            "--", sys.executable, os.path.join(HERE, "private_disk.py"),
            "--folder", self.sandbox.config_home, "--size", self.size, "--seed", self.seed,
            "--after", self.after, "--control", self._control_path,
            "--replies", self._replies_path, "--pid-file", pid_file]
        if os.geteuid() != 0:
            prefix += ["--map-user", str(os.geteuid()), "--map-group", str(os.getegid())]
        return self.sandbox.start(prefix=prefix + ["--"], pid_file=pid_file, **kwargs)

    def command(self, line, timeout=20.0):
        os.write(self._control, (line + "\n").encode())
        while b"\n" not in self._pending:
            readable, _, _ = select.select([self._replies], [], [], timeout)
            check(readable, f"the disk did not answer {line!r} within {timeout:.0f} s")
            self._pending += os.read(self._replies, 1 << 20)
        answer, self._pending = self._pending.split(b"\n", 1)
        answer = answer.decode().strip()
        check(not answer.startswith("error"), f"the disk's {line!r}: {answer}")
        return answer

    def fill(self):
        self.command("fill")

    def free(self):
        self.command("free")

    def read_only(self, on):
        self.command("ro" if on else "rw")

    def read_store(self):
        """The preferences file's bytes as the program sees them, or None."""
        answer = self.command("read velkin-mixer/preferences.json")
        if answer == "missing":
            return None
        return b"" if answer == "empty" else bytes.fromhex(answer)

    def store_after(self):
        """The preferences file left on the disk when the program ended, or None."""
        try:
            with open(os.path.join(self.after, "velkin-mixer", "preferences.json"), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def files_after(self):
        return sorted(os.listdir(os.path.join(self.after, "velkin-mixer")))
