"""Writes an icon font as plain TrueType under a family name of the program's own.

    /usr/bin/python3 tools/icon-font.py IN OUT FAMILY

IN may be TrueType or WOFF2. A name of our own means the font the program carries is the
one it draws with, never a system copy of "Material Icons" in whatever version and format
is installed; plain TrueType means nothing is decompressed at start-up.
"""

import sys

from fontTools.ttLib import TTFont

# Family, full name, PostScript name, typographic family.
NAME_IDS = (1, 4, 6, 16)


def main():
    source, target, family = sys.argv[1:4]
    font = TTFont(source)
    font.flavor = None
    names = font["name"]
    for record in list(names.names):
        if record.nameID in NAME_IDS:
            value = family.replace(" ", "") if record.nameID == 6 else family
            names.setName(value, record.nameID, record.platformID, record.platEncID,
                          record.langID)
    font.save(target)


if __name__ == "__main__":
    main()
