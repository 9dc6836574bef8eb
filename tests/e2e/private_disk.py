"""A tiny disk of the program's own: the program runs in a private mount namespace in which its
configuration folder is a small tmpfs, which the test fills, frees and makes read-only while it
runs. Nothing outside the namespace sees that disk, so nothing on the machine fills up.

    unshare --mount ... python3 private_disk.py --folder F --size 64k --seed S --after A \\
        --control C --replies R --pid-file P [--map-user UID --map-group GID] -- PROGRAM...

Mounts the tmpfs on F and copies S's contents into it, starts PROGRAM (back under UID and GID
in a user namespace of its own, when given: the program then is who it was outside), writes
its process id to P, hands SIGTERM, SIGINT and SIGHUP on to it, and obeys the commands that
come on the FIFO C, one a line, answering each on the FIFO R: "fill" (takes every free byte),
"free", "ro", "rw" (remounts), "read NAME" (the file's bytes, in hex, or "missing"). When the
program has ended it copies F's contents to A and exits with the program's status (128 + the
signal when a signal ended it).
"""

import argparse
import os
import select
import shutil
import signal
import subprocess
import sys

FILLER = ".filler"


def remount(folder, mode):
    # The mount's own flag (a bind remount): a user namespace may change it, not the tmpfs's.
    result = subprocess.run(["mount", "-o", f"remount,bind,{mode}", folder], capture_output=True,
                            text=True)
    return "ok" if result.returncode == 0 else "error " + result.stderr.strip()


def fill(folder):
    fd = os.open(os.path.join(folder, FILLER), os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
    try:
        for size in (1 << 16, 1 << 12, 1):  # then what is left after the last whole block
            try:
                while os.write(fd, b"\0" * size) > 0:
                    pass
            except OSError:
                pass
    finally:
        os.close(fd)
    return "ok"


def free(folder):
    try:
        os.remove(os.path.join(folder, FILLER))
    except FileNotFoundError:
        pass
    return "ok"


def read(folder, name):
    try:
        with open(os.path.join(folder, name), "rb") as f:
            return f.read().hex() or "empty"
    except OSError:
        return "missing"


def obey(line, folder):
    command, _, argument = line.partition(" ")
    if command == "fill":
        return fill(folder)
    if command == "free":
        return free(folder)
    if command in ("ro", "rw"):
        return remount(folder, command)
    if command == "read":
        return read(folder, argument)
    return "error unknown command " + line


def main():
    parser = argparse.ArgumentParser()
    for option in ("--folder", "--size", "--seed", "--after", "--control", "--replies",
                   "--pid-file"):
        parser.add_argument(option, required=True)
    parser.add_argument("--map-user")
    parser.add_argument("--map-group")
    parser.add_argument("program", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    program = [a for a in args.program if a != "--"]

    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={args.size},mode=0700", "tmpfs",
                    args.folder], check=True)
    shutil.copytree(args.seed, args.folder, symlinks=True, dirs_exist_ok=True)
    if args.map_user is not None:
        program = ["unshare", "--user", f"--map-user={args.map_user}",
                   f"--map-group={args.map_group}", "--"] + program
    child = subprocess.Popen(program)
    with open(args.pid_file + ".tmp", "w") as f:
        f.write(str(child.pid))
    os.rename(args.pid_file + ".tmp", args.pid_file)
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, lambda n, _: child.send_signal(n))

    control = os.open(args.control, os.O_RDWR | os.O_NONBLOCK)  # RDWR: never sees an end
    replies = os.open(args.replies, os.O_RDWR)
    pending = b""
    while child.poll() is None:
        try:
            readable, _, _ = select.select([control], [], [], 0.05)
        except InterruptedError:
            continue
        if not readable:
            continue
        pending += os.read(control, 4096)
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            answer = obey(line.decode(), args.folder)
            os.write(replies, (answer + "\n").encode())
    os.makedirs(args.after, exist_ok=True)
    free(args.folder)
    shutil.copytree(args.folder, args.after, symlinks=True, dirs_exist_ok=True)
    status = child.returncode
    sys.exit(128 - status if status < 0 else status)


if __name__ == "__main__":
    main()
