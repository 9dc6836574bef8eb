"""Every scenario, by name. A scenario takes the program's path and whether to keep its files."""

REGISTRY = {}


def scenario(function):
    REGISTRY[function.__name__] = function
    return function


from scenarios import (assets, board, desktop, ending, installed, media_controls,  # noqa: E402,F401
                       mixes, preferences, renderer, restart, search, sound_server,
                       store_troubles)
