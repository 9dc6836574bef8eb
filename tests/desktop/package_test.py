"""Packs the built program into its Debian package, unpacks the package into a scratch folder
(`dpkg-deb -x`, as dpkg would lay it out under /) and runs the end-to-end scenario
`installed_package` on the program found there: it must start from its desktop entry, find
its own assets, show its board and play.

    package_test.py --build <build dir> [--keep] [--timeout S]

Prints the package's size, its dependencies and how long packing took.
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
E2E_RUNNER = os.path.join(HERE, "..", "e2e", "run.py")


def pack(build, out):
    """Runs cpack on the build into `out`; gives the package's path."""
    started = time.monotonic()
    cpu_before = os.times()
    # The same package with gzip instead of xz: the same files, packed with a fifth of the
    # processor time (9 s against 46 s here).
    result = subprocess.run(
        ["cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out,
         "-D", "CPACK_DEBIAN_COMPRESSION_TYPE=gzip"],
        cwd=build, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise SystemExit(f"cpack failed ({result.returncode}):\n{result.stdout}")
    cpu_after = os.times()
    cpu = (cpu_after.children_user - cpu_before.children_user
           + cpu_after.children_system - cpu_before.children_system)
    print(f"packing took {time.monotonic() - started:.1f} s wall, {cpu:.1f} s CPU")
    packages = glob.glob(os.path.join(out, "*.deb"))
    if len(packages) != 1:
        raise SystemExit(f"cpack made {packages}, not one package")
    return packages[0]


def unpack(package, root):
    subprocess.run(["dpkg-deb", "-x", package, root], check=True)
    subprocess.run(["dpkg-deb", "-e", package, os.path.join(root, "DEBIAN")], check=True)


def describe(package):
    fields = subprocess.run(["dpkg-deb", "-f", package, "Package", "Version", "Installed-Size",
                             "Depends", "Recommends"],
                            check=True, capture_output=True, text=True).stdout
    print(f"{os.path.basename(package)}: {os.path.getsize(package):,} bytes\n{fields}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    parser.add_argument("--timeout", type=float, default=400)
    args = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="velkin-package-")
    try:
        package = pack(os.path.abspath(args.build), os.path.join(scratch, "out"))
        describe(package)
        root = os.path.join(scratch, "root")
        unpack(package, root)
        program = os.path.join(root, "usr", "bin", "velkin-mixer")
        command = [sys.executable, E2E_RUNNER, "--binary", program,
                   "--timeout", str(args.timeout), "installed_package"]
        return subprocess.run(command + (["--keep"] if args.keep else [])).returncode
    finally:
        if args.keep:
            print(f"kept {scratch}")
        else:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
