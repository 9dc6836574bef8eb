"""Runs end-to-end scenarios against the real program.

    run.py --binary <velkin-mixer> NAME...    each NAME in its own private D-Bus session
    run.py --binary <velkin-mixer> --list     the scenario names
    run.py --binary <velkin-mixer> --inside NAME   (used by the above, inside the session)

Must run under /usr/bin/python3 (Debian's, which has pyatspi).
"""

import argparse
import os
import subprocess
import sys
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import scenarios  # noqa: E402  (registers every scenario)
from driver import SKIPPED, Skip, run_scenarios  # noqa: E402


def start_accessibility_bus():
    """Starts the session's accessibility bus before anyone uses it: the program and this
    driver asking for it at the same moment can leave one of them without it."""
    subprocess.run(["dbus-send", "--session", "--print-reply", "--reply-timeout=60000",
                    "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                   stdout=subprocess.DEVNULL, timeout=90)


def run_inside(binary, name, keep):
    scenario = scenarios.REGISTRY[name]
    start_accessibility_bus()
    try:
        scenario(binary, keep)
    except Skip as reason:
        print(f"skipped: {reason}", flush=True)
        return SKIPPED
    except Exception:
        traceback.print_exc()
        return 1
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--inside")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--keep", action="store_true", help="keep each scenario's work folder")
    parser.add_argument("--timeout", type=float, default=240)
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    if args.list:
        print("\n".join(scenarios.REGISTRY))
        return 0
    if args.inside:
        return run_inside(binary, args.inside, args.keep)
    names = args.names or list(scenarios.REGISTRY)
    skipped = []
    failed = run_scenarios(binary, names, args.keep, args.timeout, skipped=skipped)
    if failed:
        print("failed: " + ", ".join(failed))
        return 1
    # All that was asked for could not run here: ctest shows it as skipped.
    return SKIPPED if skipped and len(skipped) == len(names) else 0


if __name__ == "__main__":
    sys.exit(main())
