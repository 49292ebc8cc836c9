"""The game running while Tamberlyx edits its saves: DOSBox holding
SAVE1\\PLAYER.DAT open (dos_game.RunningGame), as the game holds its save
while it runs, and writing its own character back whenever it saves. The
menu names the program that holds the game's files; a save, by the screens
or by a command, refuses to replace a file another program holds open."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import dos_game
from dos_game import HoldingProcess, RunningGame
from harness import ATTRIBUTE_OFFSET, BINARY, MENU_PROMPT, TIME_LIMIT, EditorTestCase, decode, reach_save_question

HELD = "Another program has this save open.  Nothing was saved."
RUNNING = ("%s (process %d) has files of this game open: quit the game before you save, "
           "or it will write its own character over your edit.")
CAUSE = "Cause: %s (process %d) has files of this save open"
NOTICE_WIDTH = 79


def needs_dosbox(test):
    if dos_game.MISSING:
        test.skipTest(dos_game.WHY_MISSING)


def notice_below_prompt(pane):
    """The rows below the menu's prompt, after one empty row, up to the next
    empty row; None while the prompt or the empty row is not there."""
    rows = [row.rstrip() for row in pane.rows()]
    if MENU_PROMPT not in rows:
        return None
    below = rows[rows.index(MENU_PROMPT) + 1:]
    if not below or below[0] != "":
        return None
    lines = []
    for row in below[1:]:
        if not row:
            break
        lines.append(row)
    return lines


def normalised(lines):
    return " ".join(" ".join(lines).split())


class RunningGameTest(EditorTestCase):
    def setUp(self):
        super().setUp()
        self.player_path = os.path.join(self.game, "SAVE1", "PLAYER.DAT")
        self.original = self.player_file()

    def player_file(self, name="PLAYER.DAT"):
        return self.game_file("SAVE1", name)

    def save_folder(self):
        """SAVE1's files with their bytes."""
        folder = os.path.join(self.game, "SAVE1")
        found = {}
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                found[name] = f.read()
        return found

    def lay_back(self, files):
        """Makes SAVE1 hold `files` (from save_folder()) again, and only them."""
        folder = os.path.join(self.game, "SAVE1")
        for name in os.listdir(folder):
            if name not in files:
                os.unlink(os.path.join(folder, name))
        for name, data in files.items():
            self.write_game_file("SAVE1/" + name, data)

    def tamberlyx(self, *arguments):
        """Runs a command on the game folder from another folder."""
        elsewhere = tempfile.mkdtemp(prefix="tamberlyx-elsewhere-")
        self.addCleanup(shutil.rmtree, elsewhere, True)
        result = subprocess.run([BINARY] + list(arguments), cwd=elsewhere, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=6 * TIME_LIMIT)
        return result.returncode, result.stdout.decode("utf-8"), result.stderr.decode("utf-8")

    def strength(self, image):
        return decode(image, 0, image[0])

    def test_the_game_writes_through_the_handle_it_holds(self):
        needs_dosbox(self)
        top = sorted(os.listdir(self.game))
        with RunningGame(self.game) as game:
            with open("/proc/%d/comm" % game.pid) as f:
                self.assertEqual(f.read().strip(), "dosbox")
            # DOSBox stands in a folder of its own, not the game's.
            self.assertNotEqual(os.path.realpath("/proc/%d/cwd" % game.pid), os.path.realpath(self.game))
            for expected in (self.original[ATTRIBUTE_OFFSET] ^ 0xFF, self.original[ATTRIBUTE_OFFSET]):
                game.write()
                written = self.player_file()
                self.assertEqual(written[ATTRIBUTE_OFFSET], expected)
                self.assertEqual(written[:ATTRIBUTE_OFFSET] + written[ATTRIBUTE_OFFSET + 1:],
                                 self.original[:ATTRIBUTE_OFFSET] + self.original[ATTRIBUTE_OFFSET + 1:])
            self.assertTrue(dos_game.holds(game.pid, self.player_path))
            game.close_file()
            self.assertFalse(dos_game.holds(game.pid, self.player_path))
            process = game.process
        self.assertIsNotNone(process.poll())
        # Nothing of the game's is left in the game folder.
        self.assertEqual(sorted(os.listdir(self.game)), top)
        self.assertEqual(sorted(os.listdir(os.path.join(self.game, "SAVE1"))), ["DESC", "PLAYER.DAT"])

    def test_a_holding_process_is_named_python3(self):
        with HoldingProcess(self.player_path) as holder:
            with open("/proc/%d/comm" % holder.pid) as f:
                self.assertEqual(f.read().strip(), "python3")
            self.assertTrue(dos_game.holds(holder.pid, self.player_path))
            process = holder.process
        self.assertIsNotNone(process.poll())
        self.assertFalse(dos_game.holds(process.pid, self.player_path))

    def test_the_menu_names_the_running_game_below_its_prompt(self):
        needs_dosbox(self)
        # (label, whether the game runs)
        cases = [("the game running", True), ("the game ended", False)]
        for label, running in cases:
            with self.subTest(label):
                game = RunningGame(self.game) if running else None
                if game:
                    game.__enter__()
                try:
                    pane = self.start_at_menu()
                    if running:
                        expected = RUNNING % ("dosbox", game.pid)
                        pane.wait_for(lambda: normalised(notice_below_prompt(pane) or []).startswith(expected),
                                      "the notice of the running game below the prompt")
                        lines = notice_below_prompt(pane)
                        self.assertGreater(len(lines), 1)
                        for line in lines:
                            self.assertLessEqual(len(line), NOTICE_WIDTH, line)
                        # Wrapped at blanks: the lines joined by one blank read as the notice.
                        self.assertTrue(" ".join(line.strip() for line in lines).startswith(expected), lines)
                    else:
                        self.assertNotIn("has files of this game open", pane.text())
                    pane.keys("q")
                    self.assertEqual(pane.exit_status(), 0)
                finally:
                    if game:
                        game.__exit__(None, None, None)

    def test_a_save_by_the_screens_while_the_game_holds_the_file_saves_nothing(self):
        needs_dosbox(self)
        with RunningGame(self.game) as game:
            pane = self.start_at_menu()
            reach_save_question(pane, value="30")
            pane.keys("y")
            pane.wait_text(HELD)
            cause = CAUSE % ("dosbox", game.pid)
            self.assertTrue(any(row.startswith(cause) for row in pane.text().split("\n")), pane.text())
            self.assertEqual(self.save_folder(), {"DESC": self.game_file("SAVE1", "DESC"),
                                                  "PLAYER.DAT": self.original})
            refused = pane.program_pid()
        # That editor ends, and so does the game: the same edit saves.
        self.panes.remove(pane)
        pane.close()
        dos_game.wait_until(lambda: dos_game.ended(refused), "the first editor to end")
        pane = self.start_at_menu()
        reach_save_question(pane, value="30")
        pane.keys("y")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)
        saved = self.player_file()
        self.assertEqual([i for i in range(len(saved)) if saved[i] != self.original[i]], [ATTRIBUTE_OFFSET])
        self.assertEqual(self.strength(saved), 30)
        self.assertEqual(self.player_file("PLAYER.OLD"), self.original)

    def test_set_and_restore_refuse_a_file_another_program_holds(self):
        # A PLAYER.OLD for restore, by a save while nothing holds the file.
        self.assertEqual(self.tamberlyx("-C", self.game, "set", "1", "Strength=30")[0], 0)
        before = self.save_folder()
        self.assertEqual(set(before), {"DESC", "PLAYER.DAT", "PLAYER.OLD"})
        holders = [("dosbox", lambda: RunningGame(self.game)),
                   ("python3", lambda: HoldingProcess(self.player_path))]
        commands = [["set", "-C", self.game, "1", "Strength=40"], ["restore", "-C", self.game, "1"]]
        for name, holder in holders:
            for command in commands:
                with self.subTest(holder=name, command=command[0]):
                    if name == "dosbox":
                        needs_dosbox(self)
                    # Each row starts from the same files, whatever a row before it did.
                    self.lay_back(before)
                    with holder() as held:
                        status, out, err = self.tamberlyx(*command)
                        # What the command was to change is told first, then why nothing was.
                        self.assertEqual(status, 1, err)
                        self.assertIn("Nothing was saved.", err)
                        self.assertIn("%s (process %d)" % (name, held.pid), err)
                        self.assertEqual(self.save_folder(), before)

    def test_a_shell_standing_in_the_game_folder_does_not_stop_a_save(self):
        shell = subprocess.Popen(["sleep", "60"], cwd=self.game)
        self.addCleanup(dos_game.end, shell)
        dos_game.wait_until(lambda: os.path.realpath("/proc/%d/cwd" % shell.pid) == os.path.realpath(self.game),
                            "sleep to stand in the game folder")
        self.assertEqual(self.tamberlyx("set", "-C", self.game, "1", "Strength=30"), (0, "Strength 22 -> 30\n", ""))
        self.assertEqual(self.strength(self.player_file()), 30)
        self.assertEqual(self.player_file("PLAYER.OLD"), self.original)


if __name__ == "__main__":
    unittest.main()
