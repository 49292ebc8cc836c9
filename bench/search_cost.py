#!/usr/bin/env python3
"""What looking for the game adds to the start: the time from exec to the
about screen, started outside a game folder in a home with a few stores'
folders (the search finds the game there), against a start inside the game
folder in the same home.

    bench/search_cost.py BENCH_BUILD

The home: ~/GOG Games with the game and five other games, ~/Games with
Heroic's folders (three prefixes) and four Lutris prefixes, Steam in
~/.local/share/Steam (~/.steam/steam a link to it) with a second library
named by its libraryfolders.vdf, forty games in all there, and ~/.wine with
GOG Galaxy's folders. Each figure: the instructions to the first key wait
(callgrind), and the wall time on an 80x25 pseudo-terminal, median of PAIRS
interleaved runs (default 60)."""
import os
import subprocess
import sys
import tempfile

import startup_cost

PAIRS = int(os.environ.get("PAIRS", "60"))


def other_game(folder, subfolders=("DATA", "SOUND", "DOSBOX")):
    for name in subfolders:
        os.makedirs(os.path.join(folder, name), exist_ok=True)
    with open(os.path.join(folder, "GAME.EXE"), "wb") as f:
        f.write(b"MZ")


def lay_home(home, sample):
    gog = os.path.join(home, "GOG Games")
    for name in ("Arena", "Daggerfall", "Ultima 7", "Wizardry 7", "Zork"):
        other_game(os.path.join(gog, name))
    game = os.path.join(gog, "Ultima Underworld")
    subprocess.run([sample, game], check=True)
    for prefix in ("default/Gwent", "default/Witcher", "Cyberpunk"):
        other_game(os.path.join(home, "Games", "Heroic", "Prefixes", prefix, "drive_c", "windows"))
    for name in ("diablo", "starcraft", "fallout", "baldurs-gate"):
        other_game(os.path.join(home, "Games", name, "drive_c", "Program Files", name))
    steam = os.path.join(home, ".local", "share", "Steam")
    library = os.path.join(home, "SteamLibrary")
    for index in range(20):
        other_game(os.path.join(steam, "steamapps", "common", "Game %02d" % index))
        other_game(os.path.join(library, "steamapps", "common", "Other %02d" % index))
    with open(os.path.join(steam, "steamapps", "libraryfolders.vdf"), "w") as f:
        f.write('"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n\t"1"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n}\n'
                % (steam, library))
    os.makedirs(os.path.join(home, ".steam"))
    os.symlink(steam, os.path.join(home, ".steam", "steam"))
    for name in ("GOG Galaxy/Games/Heroes 3", "GOG Galaxy/Games/Fallout", "Common Files/System"):
        other_game(os.path.join(home, ".wine", "drive_c", "Program Files (x86)", name))
    return game


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    build = os.path.abspath(sys.argv[1])
    program = os.path.join(build, "tamberlyx")
    with tempfile.TemporaryDirectory(prefix="tamberlyx-search-bench-") as work:
        home = os.path.join(work, "home")
        elsewhere = os.path.join(work, "Downloads")
        os.makedirs(elsewhere)
        game = lay_home(home, os.path.join(build, "make_sample_game"))
        startup_cost.ENV = dict(startup_cost.ENV, HOME=home, XDG_STATE_HOME=os.path.join(work, "state"))
        startup_cost.ENV.pop("XDG_DATA_HOME", None)
        startup_cost.ENV.pop("WINEPREFIX", None)
        starts = [("in the game folder", game), ("outside it: the search finds it", elsewhere)]
        counts = [startup_cost.instructions_to_first_key_wait([program], cwd, "tamberlyx::HostCore::ReadKey*", work)
                  for _, cwd in starts]
        walls = [[] for _ in starts]
        for _ in range(PAIRS):
            for index, (_, cwd) in enumerate(starts):
                walls[index].append(startup_cost.first_frame([program], cwd)[0])
        print("%-44s %13s %9s %9s %9s" % ("start to the about screen", "instructions", "ratio", "wall ms", "ratio"))
        for index, (name, _) in enumerate(starts):
            print("%-44s %13s %8.2fx %9.3f %8.2fx" % (
                name, format(counts[index], ","), counts[index] / counts[0], 1000 * median(walls[index]),
                median(walls[index]) / median(walls[0])))
        print("%-44s %13s %9s %9.3f" % ("the search's share", format(counts[1] - counts[0], ","), "",
                                        1000 * (median(walls[1]) - median(walls[0]))))


if __name__ == "__main__":
    main()
