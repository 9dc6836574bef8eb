"""The desktop entry and the AppStream metainfo pass their validators (no errors, no
warnings), and agree with each other and with the program's version.

    check_desktop_files.py --desktop FILE --metainfo FILE --version X.Y.Z
"""

import argparse
import configparser
import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def run(command):
    """Runs a validator; gives its exit status and what it printed (shown in the test log)."""
    result = subprocess.run(command, capture_output=True, text=True)
    output = (result.stdout + result.stderr).strip()
    print(f"$ {' '.join(command)}\n{output or '(no output)'}\n")
    return result.returncode, output


def desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None, strict=True)
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


def problems(desktop_path, metainfo_path, version):
    found = []
    status, output = run(["desktop-file-validate", desktop_path])
    # It prints hints too; errors and warnings are what a desktop would trip over.
    if status != 0 or "error:" in output or "warning:" in output:
        found.append("desktop-file-validate reports problems")
    status, _ = run(["appstreamcli", "validate", "--no-net", "--explain", metainfo_path])
    if status != 0:
        found.append(f"appstreamcli validate failed with status {status}")

    entry = desktop_entry(desktop_path)
    component = ElementTree.parse(metainfo_path).getroot()
    cid = component.findtext("id")
    if os.path.basename(metainfo_path) != f"{cid}.metainfo.xml":
        found.append(f"the metainfo file is not named after its id {cid}")
    launchable = component.findtext("launchable[@type='desktop-id']")
    if launchable != os.path.basename(desktop_path):
        found.append(f"the metainfo launches {launchable}, not {os.path.basename(desktop_path)}")
    icon = component.findtext("icon[@type='stock']")
    if icon != entry.get("Icon"):
        found.append(f"the metainfo's icon {icon} is not the desktop entry's {entry.get('Icon')}")
    if component.findtext("provides/binary") != entry.get("Exec", "").split()[0]:
        found.append("the metainfo does not provide the program the desktop entry runs")
    releases = [r.get("version") for r in component.findall("releases/release")]
    if not releases or releases[0] != version:
        found.append(f"the newest release in the metainfo is {releases[:1]}, not {version}")
    if component.find("content_rating") is None:
        found.append("the metainfo has no content rating")
    captions = [s.findtext("caption") for s in component.findall("screenshots/screenshot")]
    if not captions or not all(captions):
        found.append(f"screenshots without captions: {captions}")
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--desktop", required=True)
    parser.add_argument("--metainfo", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    found = problems(args.desktop, args.metainfo, args.version)
    for problem in found:
        print(f"FAIL: {problem}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
