"""The program as its Debian package installs it: run by tests/desktop/package_test.py with
--binary <root>/usr/bin/velkin-mixer, where <root> holds the unpacked package and its control
files in <root>/DEBIAN."""

import configparser
import os
import shutil
import subprocess

from driver import Failure, Sandbox, Ui, check
from mixer import Board
from scenarios import scenario
from scenarios.preferences import channel, channels, store

DESKTOP_ENTRY = "usr/share/applications/velkin-mixer.desktop"


def package_root(binary):
    root = os.path.dirname(os.path.dirname(os.path.dirname(binary)))
    if not os.path.isfile(os.path.join(root, "DEBIAN", "control")):
        raise Failure(f"{binary} is not in an unpacked package (run package_test.py)")
    return root


def desktop_entry(root):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    read = parser.read(os.path.join(root, DESKTOP_ENTRY), encoding="utf-8")
    check(read and parser.has_section("Desktop Entry"), f"the package has no {DESKTOP_ENTRY}")
    return parser["Desktop Entry"]


def menu_command(root, entry):
    """The program a desktop's menu would start: the entry's Exec, found on a PATH that has the
    package's bin folder first (as /usr/bin is on a real system)."""
    words = [w for w in entry["Exec"].split() if not w.startswith("%")]
    check(len(words) == 1, f"the entry runs {entry['Exec']!r}, which takes arguments")
    path = os.pathsep.join([os.path.join(root, "usr", "bin"), os.environ.get("PATH", "")])
    found = shutil.which(words[0], path=path)
    check(found and found.startswith(root), f"the entry's {words[0]!r} is not the package's")
    return found


def check_installed_files(root, entry):
    share = os.path.join(root, "usr", "share")
    icons = [os.path.join(share, "icons", "hicolor", size, "apps", entry["Icon"] + ext)
             for size, ext in [("48x48", ".png"), ("64x64", ".png"), ("128x128", ".png"),
                               ("256x256", ".png"), ("scalable", ".svg")]]
    missing = [p for p in icons if not os.path.isfile(p)]
    check(not missing, f"the package lacks the icons {missing}")
    # appstreamcli checks the metainfo against the installed desktop entry and icons.
    result = subprocess.run(["appstreamcli", "validate-tree", "--no-net", root],
                            capture_output=True, text=True)
    check(result.returncode == 0, f"the installed tree does not validate:\n{result.stdout}"
                                  f"{result.stderr}")


def package_closure(root):
    """Every installed package that the package's Depends bring in, directly or not (on this
    machine; an alternative counts when it is installed)."""
    fields = subprocess.run(["dpkg-query", "-W", "-f",
                             "${Package}\t${Depends}, ${Pre-Depends}\t${Provides}\n"],
                            capture_output=True, text=True, check=True).stdout
    depends, provided_by = {}, {}
    for line in fields.splitlines():
        package, needs, provides = line.split("\t")
        depends[package] = needs
        for name in _names(provides):
            provided_by.setdefault(name, []).append(package)
    with open(os.path.join(root, "DEBIAN", "control"), encoding="utf-8") as f:
        own = next(line.split(":", 1)[1] for line in f if line.startswith("Depends:"))
    closure, queue = set(), list(_names(own))
    while queue:
        name = queue.pop()
        for package in [name] * (name in depends) + provided_by.get(name, []):
            if package not in closure:
                closure.add(package)
                queue.extend(_names(depends[package]))
    return closure


def _names(field):
    """The package names in a Depends-style field, every alternative included."""
    names = []
    for clause in field.split(","):
        for alternative in clause.split("|"):
            name = alternative.strip().split(" ")[0].split("(")[0].split(":")[0]
            if name:
                names.append(name)
    return names


def loaded_libraries(pid, root):
    """The shared objects the running program has mapped, outside the package itself."""
    with open(f"/proc/{pid}/maps", encoding="utf-8") as f:
        paths = {line.split(None, 5)[5].strip() for line in f if len(line.split(None, 5)) == 6}
    return sorted(p for p in paths if ".so" in os.path.basename(p) and p.startswith("/")
                  and not p.startswith(root) and os.path.isfile(p))


def owners(paths):
    """The package that owns each path. dpkg lists the files of merged /usr under /lib, so
    both spellings are asked for."""
    spellings = {}
    for path in paths:
        spellings[path] = path
        if path.startswith("/usr/lib/"):
            spellings[path[len("/usr"):]] = path
    result = subprocess.run(["dpkg-query", "-S", *spellings], capture_output=True, text=True)
    found = {}
    for line in result.stdout.splitlines():
        packages, _, path = line.partition(": ")
        if path in spellings:
            found[spellings[path]] = packages.split(",")[0].split(":")[0].strip()
    return found


@scenario
def installed_package(binary, keep):
    root = package_root(binary)
    entry = desktop_entry(root)
    check_installed_files(root, entry)
    program = menu_command(root, entry)
    with Sandbox(binary, keep) as sandbox:
        sandbox.store.write_raw(store(ondrel_channels_json=channels(channel("wind", 0.5))))
        app = sandbox.start(program)
        app.wait_window()

        wm_class = app.x_property("WM_CLASS")
        check(f'"{entry["StartupWMClass"]}"' in wm_class.split("=", 1)[-1].split(",")[-1],
              f"the window's class {wm_class.strip()!r} is not the entry's "
              f"StartupWMClass {entry['StartupWMClass']!r}")

        board = Board(Ui(app))
        board.wait_labels(["Wind"])
        app.wait_sound(0)

        # Whatever the running program loaded (QML modules and Qt plugins included, which no
        # linker sees) must come with the package's dependencies.
        libraries = loaded_libraries(app.pid, root)
        owned = owners(libraries)
        closure = package_closure(root)
        stray = sorted(f"{path} ({package})" for path, package in owned.items()
                       if package not in closure)
        check(not stray, "loaded from packages the package does not depend on:\n  "
                         + "\n  ".join(stray))
        unowned = [p for p in libraries if p not in owned]
        check(not unowned, f"loaded files that no package owns: {unowned}")
        check(app.running(), "the installed program ended by itself")
        check(app.close() == 0, "the installed program did not end cleanly")
