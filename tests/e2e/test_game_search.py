"""Started outside a game folder without one named, the program looks where
stores and players install the game: a fake home of the test's own with the
stores' folders, the built binary in tmux, its file calls watched by strace."""
import os
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import (BINARY, MENU_PROMPT, NOBODY, SAMPLE, TIME_LIMIT, EditorTestCase, choice_row_shows,
                     program_for_another_user)

ABOUT_PROMPT = "Press a Key to Continue..."
REFUSAL_PLACES = [
    "tamberlyx: No game folder was found in these places:",
    "  the last game folder used: none yet",
    "  the folders in ~/GOG Games",
    "  the folders in ~/Games",
    "  the libraries of Steam in ~/.steam/steam",
    "  the libraries of Steam in ~/.local/share/Steam",
    "  the libraries of Steam in ~/.var/app/com.valvesoftware.Steam/.local/share/Steam",
    "  the wine prefix ~/.wine",
    "  the wine prefixes in ~/Games/Heroic/Prefixes",
    "  the wine prefixes in ~/Games/Heroic/Prefixes/default",
    "  the wine prefixes in ~/Games",
    "  the wine prefixes in ~/.local/share/bottles/bottles",
    "  the wine prefixes in ~/.var/app/com.usebottles.bottles/data/bottles/bottles",
    "Give the game's folder (tamberlyx \"GOG Games/UnderWorld\"), or start tamberlyx in the game's folder.",
]
# What any program's start opens before it runs its own code (a program
# linked whole asks where it is), and the terminal's description.
SYSTEM = ("/etc/ld.so", "/lib", "/usr/lib", "/usr/share/terminfo", "/etc/terminfo", "/usr/share/locale",
          "/usr/lib/locale", "/dev/tty", "/dev/pts", "/proc/sys/kernel/random", "/proc/self/exe")
# System calls that change a name or a file's contents.
CHANGING = re.compile(r"^(mkdir|mkdirat|unlink|unlinkat|rename|renameat|renameat2|link|linkat|symlink|symlinkat|"
                      r"chmod|fchmodat|chown|fchownat|lchown|truncate|utimensat|rmdir)$")


def flowing(text):
    """`text` with its blanks and line ends as single blanks, as the program
    wraps lines at blanks."""
    return " ".join(text.split())


class GameSearchTest(EditorTestCase):
    def setUp(self):
        super().setUp()
        self.top = os.path.realpath(tempfile.mkdtemp(prefix="tamberlyx-search-"))
        self.addCleanup(shutil.rmtree, self.top, True)
        self.home = os.path.join(self.top, "home")
        self.start_folder = os.path.join(self.top, "Downloads")
        os.makedirs(self.start_folder)
        os.makedirs(self.home)
        os.chmod(self.top, 0o755)
        self.use_state_folder(self.state)

    def lay_game(self, *parts):
        """A sample game folder at `parts` under the fake home; its path."""
        folder = os.path.join(self.home, *parts)
        os.makedirs(os.path.dirname(folder), exist_ok=True)
        subprocess.run([SAMPLE, folder], check=True, timeout=TIME_LIMIT)
        return folder

    def lay_stores(self):
        """The folders stores and players make, with no game in them."""
        for folder in ("GOG Games/Zork", "Games/Heroic/Prefixes/default/Gwent/drive_c/windows",
                       ".steam", ".local/share/Steam/steamapps/common/Portal", ".wine/drive_c/Program Files (x86)",
                       ".wine/drive_c/users/root"):
            os.makedirs(os.path.join(self.home, folder), exist_ok=True)
        os.symlink(os.path.join(self.home, ".local/share/Steam"), os.path.join(self.home, ".steam/steam"))
        library = os.path.join(self.top, "library")
        os.makedirs(os.path.join(library, "steamapps", "common", "Half-Life"), exist_ok=True)
        with open(os.path.join(self.home, ".local/share/Steam/steamapps/libraryfolders.vdf"), "w") as f:
            f.write('"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n\t"1"\n\t{\n\t\t"path"\t\t"%s"\n'
                    '\t\t"apps"\n\t\t{\n\t\t\t"70"\t\t"1"\n\t\t}\n\t}\n}\n'
                    % (os.path.join(self.home, ".local/share/Steam"), library))
        return library

    def environment(self, **more):
        settings = {"HOME": self.home, "XDG_STATE_HOME": self.state}
        settings.update(more)
        return "env -u XDG_DATA_HOME -u WINEPREFIX " + " ".join(
            "%s=%s" % (name, shlex.quote(value)) for name, value in settings.items())

    def start_search(self, runner=(), height=24, program=None):
        return self.start_pane(self.start_folder, runner=" ".join(list(runner) + [self.environment()]), height=height,
                               binary=program)

    def start_pane(self, folder, **options):
        from harness import Pane
        pane = Pane(folder, **options)
        self.panes.append(pane)
        return pane

    def remembered(self):
        try:
            with open(os.path.join(self.state, "tamberlyx", "last-game-folder")) as f:
                return f.read()
        except FileNotFoundError:
            return None

    def run_without_terminal(self, runner=(), program=None):
        env = dict(os.environ, HOME=self.home, XDG_STATE_HOME=self.state)
        env.pop("XDG_DATA_HOME", None)
        env.pop("WINEPREFIX", None)
        return subprocess.run(list(runner) + [program or BINARY], cwd=self.start_folder, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=6 * TIME_LIMIT)

    def test_the_search_as_a_table_of_homes(self):
        def none(t):
            t.lay_stores()

        def one(t):
            t.lay_stores()
            return [t.lay_game("GOG Games", "Ultima Underworld")]

        def several(t):
            library = t.lay_stores()
            games = [t.lay_game("GOG Games", "Ultima Underworld"), t.lay_game("Games", "Heroic", "UnderWorld")]
            games.append(os.path.join(library, "steamapps", "common", "UW"))
            subprocess.run([SAMPLE, games[-1]], check=True, timeout=TIME_LIMIT)
            games.append(t.lay_game(".wine", "drive_c", "Program Files (x86)", "GOG Galaxy", "Games", "UW"))
            games.append(t.lay_game("Games", "Heroic", "Prefixes", "default", "Gwent", "drive_c", "GOG Games", "UW"))
            return games

        def remembered_folder_gone(t):
            t.lay_stores()
            os.makedirs(os.path.join(t.state, "tamberlyx"))
            with open(os.path.join(t.state, "tamberlyx", "last-game-folder"), "w") as f:
                f.write(os.path.join(t.top, "gone", "UW") + "\n")
            return [t.lay_game("Games", "UW")]

        def unreadable(t):
            t.lay_stores()
            locked = t.lay_game("GOG Games", "Locked")
            os.chmod(locked, 0o700)
            os.chmod(t.state, 0o777)
            return [t.lay_game("GOG Games", "Open")]

        def link_loop(t):
            t.lay_stores()
            game = t.lay_game("GOG Games", "UW")
            gog = os.path.join(t.home, "GOG Games")
            os.symlink(gog, os.path.join(gog, "again"))
            os.symlink(os.path.join(gog, "b"), os.path.join(gog, "a"))
            os.symlink(os.path.join(gog, "a"), os.path.join(gog, "b"))
            os.symlink(game, os.path.join(t.home, "Games", "UW"))
            return [game]

        cases = [("none", none, ()), ("one", one, ()), ("several", several, ()),
                 ("the last folder used is gone", remembered_folder_gone, ()),
                 ("a folder that cannot be read", unreadable, NOBODY), ("a link loop", link_loop, ())]
        for label, lay_out, runner in cases:
            if runner and os.geteuid() != 0:
                continue
            with self.subTest(label):
                shutil.rmtree(self.home)
                shutil.rmtree(self.state)
                shutil.rmtree(os.path.join(self.top, "library"), ignore_errors=True)
                os.makedirs(self.home)
                os.makedirs(self.state)
                found = lay_out(self) or []
                program = program_for_another_user(self) if runner else None
                if not found:
                    result = self.run_without_terminal(runner=runner, program=program)
                    # The folder it was started in is none the player gave: it is not blamed.
                    self.assertEqual((result.returncode, result.stderr.split("\n")), (1, REFUSAL_PLACES + [""]))
                    self.assertEqual(os.listdir(self.state), [])
                    continue
                pane = self.start_search(runner=runner, program=program)
                if len(found) == 1:
                    pane.wait_row(24, ABOUT_PROMPT)
                    self.assertEqual(pane.show("#{pane_title}"), found[0])
                    pane.keys("Space")
                    pane.wait_row(9, MENU_PROMPT)
                    pane.keys("q")
                    self.assertEqual(pane.exit_status(), 0)
                    # The line after exit, wrapped by the program at its blanks.
                    self.assertTrue(flowing(pane.text()).endswith(
                        flowing("tamberlyx: the game's folder was '%s'." % found[0])), pane.text())
                    self.assertEqual(self.remembered(), found[0] + "\n")
                else:
                    pane.wait_row(6 + len(found) + 1, "Choose the game to edit [1..%d] or [Q] to quit:" % len(found))
                    # In the order of their paths.
                    for i, folder in enumerate(sorted(found)):
                        self.assertTrue(choice_row_shows(pane.row(6 + i), i + 1, folder, host_folder=folder),
                                        pane.row(6 + i))
                    pane.keys("Escape")
                    self.assertEqual(pane.exit_status(), 0)
                    self.assertIsNone(self.remembered())
                pane.close()

    def test_the_choice_screen_end_to_end(self):
        self.lay_stores()
        first = self.lay_game("GOG Games", "Ultima Underworld")
        second = self.lay_game(".wine", "drive_c", "GOG Games", "UnderWorld")
        with open(os.path.join(second, "SAVE1", "DESC"), "wb") as f:
            f.write(b"In the wine prefix")
        pane = self.start_search()
        pane.wait_row(9, "Choose the game to edit [1..2] or [Q] to quit:")
        self.assertEqual([pane.row(n) for n in (1, 2, 3, 4, 5, 8, 9, 10)], [
            "Tamberlyx", "by the Tamberlyx developers", "",
            "I have found UnderWorld in more than one folder on this computer:", "",
            "", "Choose the game to edit [1..2] or [Q] to quit:", ""])
        # In the order of their paths: ~/.wine before ~/GOG Games; each with its newest save and description.
        self.assertTrue(choice_row_shows(pane.row(6), 1, second, host_folder=second), pane.row(6))
        self.assertTrue(pane.row(6).endswith("  In the wine prefix"), pane.row(6))
        self.assertTrue(choice_row_shows(pane.row(7), 2, first, host_folder=first), pane.row(7))
        self.assertEqual(pane.cursor(), (9, 48, False))
        # Keys that choose nothing do nothing; 1 chooses.
        pane.keys("0", "3", "x", "Enter", "Up", "1")
        pane.wait_row(24, ABOUT_PROMPT)
        self.assertEqual(pane.row(1), "Tamberlyx")
        self.assertEqual(pane.show("#{pane_title}"), second)
        pane.keys("Space")
        pane.wait_row(9, MENU_PROMPT)
        self.assertEqual(pane.row(4), " 1 - In the wine prefix")
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)
        self.assertEqual(self.remembered(), second + "\n")
        pane.close()
        # The next start keeps the numbers, and marks the one used last where it stands.
        for last_chosen, number in ((second, "2"), (first, "q")):
            pane = self.start_search()
            pane.wait_row(9, "Choose the game to edit [1..2] or [Q] to quit:")
            self.assertTrue(choice_row_shows(pane.row(6), 1, second, last_used=last_chosen == second), pane.row(6))
            self.assertTrue(choice_row_shows(pane.row(7), 2, first, last_used=last_chosen == first), pane.row(7))
            pane.keys(number)
            if number != "q":
                pane.wait_row(24, ABOUT_PROMPT)
                pane.keys("C-c")
                pane.exit_status()
                self.assertEqual(self.remembered(), first + "\n")
                pane.close()
        self.assertEqual(pane.exit_status(), 0)
        # What the screen showed stays readable once the program has ended.
        self.assertIn("Choose the game to edit [1..2] or [Q] to quit: Q", pane.text())

    def trace(self, runner_folder, arguments, tty):
        """strace's record of the program's calls on names, from `runner_folder`."""
        trace = os.path.join(self.top, "trace-%d.txt" % len(self.panes))
        strace = ["strace", "-f", "-qq", "-e", "signal=none", "-e", "trace=%file,getdents64,openat", "-o", trace]
        if tty:
            pane = self.start_pane(runner_folder, runner=" ".join(strace) + " " + self.environment(),
                                   binary=BINARY + " " + arguments)
            return pane, trace
        env = dict(os.environ, HOME=self.home, XDG_STATE_HOME=self.state)
        env.pop("XDG_DATA_HOME", None)
        env.pop("WINEPREFIX", None)
        subprocess.run(strace + [BINARY], cwd=runner_folder, env=env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=6 * TIME_LIMIT)
        return None, trace

    @staticmethod
    def calls(trace):
        """Each call of the trace: its name, the paths it was given, and its text."""
        found = []
        with open(trace) as f:
            for line in f:
                match = re.match(r"^\d+\s+(\w+)\((.*)", line)
                if not match:
                    continue
                found.append((match.group(1), re.findall(r'"((?:[^"\\]|\\.)*)"', match.group(2)), line))
        return found

    @unittest.skipUnless(shutil.which("strace"), "needs strace")
    def test_it_reads_only_inside_its_places_and_writes_nothing(self):
        library = self.lay_stores()
        allowed = (self.home + "/", self.home, self.state, library, self.start_folder)
        _, trace = self.trace(self.start_folder, "", tty=False)
        calls = self.calls(trace)
        self.assertTrue(any("GOG Games" in "".join(paths) for _, paths, _ in calls))
        self.assertTrue(any(library in "".join(paths) for _, paths, _ in calls))
        for name, paths, line in calls:
            if name == "execve" or not paths:
                continue
            path = paths[0].encode().decode("unicode_escape")
            inside = not path.startswith("/") or path.startswith(allowed)
            with self.subTest(line.strip()):
                self.assertTrue(inside or path.startswith(SYSTEM), "outside the places: " + line)
                self.assertNotRegex(name, CHANGING)
                self.assertNotRegex(line, r"O_WRONLY|O_RDWR|O_CREAT")

    @unittest.skipUnless(shutil.which("strace"), "needs strace")
    def test_a_game_found_is_the_one_thing_written_and_only_in_the_state_folder(self):
        self.lay_stores()
        game = self.lay_game("GOG Games", "UW")
        pane, trace = self.trace(self.start_folder, "", tty=True)
        pane.wait_row(24, ABOUT_PROMPT)
        pane.keys("Space")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)
        written = [(name, paths, line) for name, paths, line in self.calls(trace)
                   if CHANGING.match(name) or re.search(r"O_WRONLY|O_RDWR|O_CREAT", line)]
        self.assertTrue(written)
        for name, paths, line in written:
            with self.subTest(line.strip()):
                self.assertTrue(all(p.startswith(self.state) or p.startswith("/dev/") for p in paths), line)
        self.assertEqual(self.remembered(), game + "\n")

    @unittest.skipUnless(shutil.which("strace"), "needs strace")
    def test_started_in_a_game_folder_or_given_one_it_looks_nowhere(self):
        self.lay_stores()
        self.lay_game("GOG Games", "UW")
        for label, folder, arguments in (("in the game folder", self.game, ""),
                                         ("given the folder", self.start_folder, shlex.quote(self.game))):
            with self.subTest(label):
                pane, trace = self.trace(folder, arguments, tty=True)
                pane.wait_row(24, ABOUT_PROMPT)
                self.assertNotEqual(pane.show("#{pane_title}"), self.game)
                pane.keys("Space")
                pane.wait_row(9, MENU_PROMPT)
                pane.keys("q")
                self.assertEqual(pane.exit_status(), 0)
                self.assertNotIn("the game's folder was", pane.text())
                looked = [line for _, paths, line in self.calls(trace) if any("GOG Games" in p for p in paths)]
                self.assertEqual(looked, [])
                self.assertIsNone(self.remembered())
                pane.close()

    def hung_disk(self, folder):
        """A FAT disk mounted at `folder` whose FUSE daemon is stopped: every
        lookup there waits until the test ends."""
        image = os.path.join(self.top, "fat.img")
        subprocess.run(["truncate", "-s", "8M", image], check=True)
        subprocess.run(["mkfs.vfat", image], check=True, stdout=subprocess.DEVNULL)
        os.makedirs(folder)
        daemon = subprocess.Popen(["fusefat", "-f", "-o", "rw+", image, folder],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def unmount():
            daemon.send_signal(signal.SIGCONT)
            subprocess.run(["fusermount", "-u", folder], stderr=subprocess.DEVNULL)
            daemon.wait(timeout=TIME_LIMIT)

        self.addCleanup(unmount)
        deadline = time.monotonic() + TIME_LIMIT
        while not os.path.ismount(folder):
            self.assertLess(time.monotonic(), deadline, "fusefat did not mount")
            time.sleep(0.05)
        daemon.send_signal(signal.SIGSTOP)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("fusefat"), "needs root and fusefat to mount a disk")
    def test_a_place_that_hangs_is_left_behind_and_the_game_opens(self):
        game = self.lay_game("GOG Games", "UW")
        self.hung_disk(os.path.join(self.home, "Games", "Mount"))
        pane = self.start_search()
        pane.wait_row(24, ABOUT_PROMPT)
        self.assertEqual(pane.show("#{pane_title}"), game)
        pane.keys("Space")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)
        pane.close()
        # Found nowhere else, the refusal says which place did not answer.
        shutil.rmtree(game)
        os.remove(os.path.join(self.state, "tamberlyx", "last-game-folder"))
        result = self.run_without_terminal()
        self.assertEqual(result.returncode, 1)
        self.assertIn("  the folders in ~/Games (not answering; left behind)\n", result.stderr)

    def test_outside_a_utf8_locale_no_byte_of_0x80_or_above_reaches_the_terminal(self):
        game = self.lay_game("GOG Games", "UW\u00db2")
        pane = self.start_pane(self.start_folder, runner="env LC_ALL=C " + self.environment(), height=24)
        written = os.path.join(self.top, "written")
        pane.tmux("pipe-pane", "-o", "cat >> %s" % shlex.quote(written))
        pane.wait_row(24, ABOUT_PROMPT)
        escaped = "'%s'$'\\303'$'\\233''2'" % game[:-2]
        self.assertEqual(pane.show("#{pane_title}"), escaped)
        pane.keys("Space")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)
        self.assertIn(flowing("tamberlyx: the game's folder was " + escaped), flowing(pane.text()))
        with open(written, "rb") as f:
            raw = f.read()
        self.assertTrue(raw)
        self.assertEqual([b for b in raw if b >= 0x80], [])

    def test_a_save_folder_or_the_folder_above_the_game_keeps_its_hint(self):
        # A game in none of the places searched: the search finds nothing, the hint stands.
        game = os.path.join(self.top, "Disks", "UW")
        subprocess.run([SAMPLE, game], check=True, timeout=TIME_LIMIT)
        for label, folder, line in (
                ("a save folder", os.path.join(game, "SAVE1"),
                 "tamberlyx: '%s/SAVE1' is a save folder; the game's folder is the one above it: '%s'." % (game, game)),
                ("the folder above", os.path.dirname(game),
                 "tamberlyx: '%s' is not the game's folder, but the folder '%s' in it is."
                 % (os.path.dirname(game), game))):
            with self.subTest(label):
                self.start_folder = folder
                result = self.run_without_terminal()
                self.assertEqual((result.returncode, result.stderr), (1, line + "\n"))

    def test_started_in_a_save_folder_it_searches_as_from_anywhere_and_offers_the_game_s_folder(self):
        elsewhere = os.path.join(self.top, "Disks", "UW")
        subprocess.run([SAMPLE, elsewhere], check=True, timeout=TIME_LIMIT)
        found = self.lay_game("GOG Games", "UW")
        # The search finds the game in its places: it opens.
        pane = self.start_pane(os.path.join(elsewhere, "SAVE2"), runner="env -u DISPLAY -u WAYLAND_DISPLAY "
                               + self.environment())
        pane.wait_row(24, ABOUT_PROMPT)
        self.assertEqual(pane.show("#{pane_title}"), found)
        pane.keys("Space")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)
        pane.close()
        # None found: the save folder's refusal, then the offer of the game's folder it tells of; Y opens it.
        shutil.rmtree(found)
        os.remove(os.path.join(self.state, "tamberlyx", "last-game-folder"))
        pane = self.start_pane(os.path.join(elsewhere, "SAVE2"), runner="env -u DISPLAY -u WAYLAND_DISPLAY "
                               + self.environment(), height=24)
        said = ("tamberlyx: '%s/SAVE2' is a save folder; the game's folder is the one above it: '%s'. "
                "The game's folder is '%s'. Open it? [Y/N]" % (elsewhere, elsewhere, elsewhere))
        # Rows joined by a blank read as the lines: the program broke them at blanks, never in a word.
        pane.wait_for(lambda: " ".join(pane.text().split()) == said, repr(said))
        pane.keys("x", "y")
        pane.wait_row(24, ABOUT_PROMPT)
        self.assertEqual(pane.show("#{pane_title}"), elsewhere)
        pane.keys("Space")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)
        self.assertEqual(self.remembered(), elsewhere + "\n")


if __name__ == "__main__":
    unittest.main()
