"""tamberlyx.exe started outside a game folder under wine: it looks in GOG's
records in the registry (written here with wine's reg), C:\\GOG Games and
Steam's libraries, in a wine prefix of this test's own whose drive_c and a
D: drive stand for a Windows machine's disks."""
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import MENU_PROMPT, SAMPLE, TIME_LIMIT, choice_row_shows
from wine_harness import WineTestCase, run_wine, windows_path

GOG_RECORDS = "HKLM\\SOFTWARE\\WOW6432Node\\GOG.com\\Games"
ABOUT_PROMPT = "Press a Key to Continue..."
WAYS_FORWARD = [
    "Give the game's folder (tamberlyx \"C:\\GOG Games\\UnderWorld\"), drop the game's",
    "folder on tamberlyx.exe, or copy tamberlyx.exe into the game's folder and",
    "start it there.",
]
_prefix = {}


def setUpModule():
    # A prefix of this test's own: its registry and drives are the test's to change.
    prefix = tempfile.mkdtemp(prefix="tamberlyx-wine-search-")
    _prefix["shared"] = os.environ.get("WINEPREFIX", "")
    _prefix["own"] = prefix
    os.environ["WINEPREFIX"] = prefix
    subprocess.run(["wineboot", "-i"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True,
                   timeout=12 * TIME_LIMIT)


def tearDownModule():
    subprocess.run(["wineserver", "-k"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.rmtree(_prefix.get("own", ""), ignore_errors=True)
    if _prefix.get("shared"):
        os.environ["WINEPREFIX"] = _prefix["shared"]


def reg(*arguments):
    subprocess.run(["wine", "reg"] + list(arguments), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=6 * TIME_LIMIT)


class WineGameSearchTest(WineTestCase):
    def setUp(self):
        super().setUp()
        prefix = os.environ["WINEPREFIX"]
        self.drive_c = os.path.join(prefix, "drive_c")
        self.drive_d = tempfile.mkdtemp(prefix="tamberlyx-wine-d-")
        self.addCleanup(shutil.rmtree, self.drive_d, True)
        link = os.path.join(prefix, "dosdevices", "d:")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(self.drive_d, link)
        self.downloads = self.folder("tamberlyx-1.1.0-windows-x64")
        reg("delete", GOG_RECORDS, "/f")
        for folder in ("GOG Games", "Program Files (x86)/Steam"):
            shutil.rmtree(os.path.join(self.drive_c, folder), ignore_errors=True)
        self.addCleanup(reg, "delete", GOG_RECORDS, "/f")

    def lay_game(self, folder):
        """A sample game at `folder` under the prefix's drives ("C:/GOG Games/UW"); its Windows name."""
        drive, rest = folder.split(":/", 1)
        top = self.drive_c if drive == "C" else self.drive_d
        os.makedirs(os.path.dirname(os.path.join(top, rest)), exist_ok=True)
        subprocess.run([SAMPLE, os.path.join(top, rest)], check=True, timeout=TIME_LIMIT)
        return drive + ":\\" + rest.replace("/", "\\")

    def record(self, number, folder):
        reg("add", "%s\\%d" % (GOG_RECORDS, number), "/v", "path", "/d", folder, "/f")

    def lay_steam(self, library):
        apps = os.path.join(self.drive_c, "Program Files (x86)", "Steam", "steamapps")
        os.makedirs(os.path.join(apps, "common", "Portal 2"))
        with open(os.path.join(apps, "libraryfolders.vdf"), "w") as f:
            f.write('"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"C:\\\\Program Files (x86)\\\\Steam"\n\t}\n'
                    '\t"1"\n\t{\n\t\t"path"\t\t"%s"\n\t}\n}\n' % library.replace("\\", "\\\\"))

    def remembered(self):
        try:
            with open(os.path.join(self.state, "Tamberlyx", "last-game-folder"), encoding="utf-8") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def test_the_search_as_a_table_of_machines(self):
        def none(t):
            os.makedirs(os.path.join(t.drive_c, "GOG Games", "Zork"))
            t.record(1, "C:\\GOG Games\\Gone")
            t.lay_steam("D:\\SteamLibrary")

        def one(t):
            game = t.lay_game("C:/GOG Games/Ultima Underworld")
            t.record(1, "C:\\GOG Games\\Gone")
            t.record(2, game)
            # A link loop and a link back up beside it.
            gog = os.path.join(t.drive_c, "GOG Games")
            os.symlink(os.path.join(gog, "b"), os.path.join(gog, "a"))
            os.symlink(os.path.join(gog, "a"), os.path.join(gog, "b"))
            os.symlink(gog, os.path.join(gog, "again"))
            return [game]

        def several(t):
            games = [t.lay_game("C:/GOG Games/Ultima Underworld"), t.lay_game("C:/GOG Games/UW copy")]
            t.record(2, games[0])
            t.lay_steam("D:\\SteamLibrary")
            games.append(t.lay_game("D:/SteamLibrary/steamapps/common/UnderWorld"))
            return games

        for label, lay_out in (("none", none), ("one, a record of a folder gone, link loops", one),
                               ("several", several)):
            with self.subTest(label):
                self.setUp()
                found = lay_out(self) or []
                if not found:
                    result = run_wine(cwd=self.downloads)
                    self.assertEqual((result.returncode, result.stderr.decode().split("\n")), (1, [
                        "tamberlyx: No game folder was found in these places:",
                        "  the last game folder used: none yet",
                        "  GOG's records in the registry",
                        "  the folders in C:\\GOG Games",
                        "  the libraries of Steam in C:\\Program Files (x86)\\Steam",
                    ] + WAYS_FORWARD + [""]))
                    self.assertEqual(os.listdir(self.state), [])
                    continue
                pane = self.start(folder=self.downloads)
                if len(found) == 1:
                    pane.wait_row(24, ABOUT_PROMPT)
                    # Wine's console passes the console's title on to the terminal.
                    self.assertEqual(pane.show("#{pane_title}"), found[0])
                else:
                    prompt = "Choose the game to edit [1..%d] or [Q] to quit:" % len(found)
                    pane.wait_row(7 + len(found), prompt)
                    # In the order of their paths; the last sorts last.
                    for i, folder in enumerate(sorted(found)):
                        self.assertTrue(choice_row_shows(pane.row(6 + i), i + 1, folder), pane.row(6 + i))
                    pane.keys(str(len(found)))
                    pane.wait_row(24, ABOUT_PROMPT)
                pane.keys("x")
                pane.wait_row(9, MENU_PROMPT)
                self.assertEqual(pane.row(4), " 1 - Borvald beside the quiet millpond")
                pane.keys("q")
                self.assertEqual(pane.exit_status(), 0)
                self.assertIn("tamberlyx: the game's folder was '%s'." % found[-1], pane.text().replace("\n", ""))
                self.assertEqual(self.remembered(), found[-1] + "\n")
                pane.close()

    def test_the_numbers_stay_and_the_folder_chosen_is_marked_the_next_time(self):
        first = self.lay_game("C:/GOG Games/Ultima Underworld")
        second = self.lay_game("C:/GOG Games/UnderWorld 2")
        pane = self.start(folder=self.downloads)
        pane.wait_row(9, "Choose the game to edit [1..2] or [Q] to quit:")
        self.assertEqual(pane.row(4), "I have found UnderWorld in more than one folder on this computer:")
        self.assertTrue(choice_row_shows(pane.row(6), 1, first), pane.row(6))
        self.assertTrue(choice_row_shows(pane.row(7), 2, second), pane.row(7))
        pane.keys("2")
        pane.wait_row(24, ABOUT_PROMPT)
        pane.keys("x")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("Escape")
        self.assertEqual(pane.exit_status(), 0)
        pane.close()
        pane = self.start(folder=self.downloads)
        # The numbers stay; the one chosen is marked where it stands.
        pane.wait_row(9, "Choose the game to edit [1..2] or [Q] to quit:")
        self.assertTrue(choice_row_shows(pane.row(6), 1, first), pane.row(6))
        self.assertTrue(choice_row_shows(pane.row(7), 2, second, last_used=True), pane.row(7))
        pane.keys("Escape")
        self.assertEqual(pane.exit_status(), 0)


if __name__ == "__main__":
    unittest.main()
