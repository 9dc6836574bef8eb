"""One table of targets per sound family, each in its own file, so each family is tuned
without touching the others. A family's `ENFORCED` says whether its rows fail the check or are
only shown."""

from . import birds, cave, fire, forest, ocean, rain, steam, thunder, wind

FAMILIES = (wind, ocean, rain, thunder, fire, steam, forest, birds, cave)


def family_of(sound):
    owners = [f for f in FAMILIES if sound in f.SOUNDS]
    if len(owners) != 1:
        raise LookupError(f"{sound} belongs to {len(owners)} families; it needs exactly one")
    return owners[0]
