"""tamberlyx.exe in wine's console: the typical run, the error dialogues, calibration."""
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import MENU_PROMPT, NOBODY, TIME_LIMIT, reach_save_question
from scenarios import SharedScenarios
from wine_harness import EXE, WineTestCase


class WineEditingTest(SharedScenarios, WineTestCase):
    def expect_hidden_cursor(self, pane, row, column):
        # wine reports a hidden cursor's place wrongly: only its state counts.
        self.assertFalse(pane.cursor()[2])

    def expect_bell(self, pane):
        # The bell the program writes to its screen buffer does not reach
        # the pane through wine's console (tmux's bell flag stays 0).
        pass

    def test_a_save_that_fails_shows_the_failure_screen_and_keeps_the_former_file(self):
        # A folder standing at the backup's name stops the save.
        former = self.game_file("SAVE1", "PLAYER.DAT")
        os.mkdir(os.path.join(self.game, "SAVE1", "player.old"))
        pane = self.start_at_menu()
        reach_save_question(pane)
        pane.keys("y")
        pane.wait_row(2, "An error occurred during the save.  Files may have been corrupted.")
        self.assertEqual(pane.row(3), "PLAYER.DAT is as it was; nothing was saved.")
        self.assertEqual(pane.row(4), "Cause: making PLAYER.OLD: Is a directory.")
        self.assertEqual(pane.row(5), "Press a Key to Continue...")
        pane.keys("x")
        pane.wait_row(9, MENU_PROMPT)
        self.assertEqual(self.game_file("SAVE1", "PLAYER.DAT"), former)
        self.assertEqual(sorted(os.listdir(os.path.join(self.game, "SAVE1"))), ["DESC", "PLAYER.DAT", "player.old"])

    @unittest.skipUnless(shutil.which("setpriv") and os.geteuid() == 0, "needs root and setpriv")
    def test_a_folder_the_user_may_not_write_keeps_the_former_file(self):
        # Root may write anywhere, so the program runs as an unprivileged user,
        # with a wine prefix and a copy of the program of that user's own.
        former = self.game_file("SAVE1", "PLAYER.DAT")
        os.chmod(self.game, 0o755)
        os.chmod(os.path.join(self.game, "SAVE1"), 0o555)
        home = tempfile.mkdtemp(prefix="tamberlyx-wine-user-")
        self.addCleanup(shutil.rmtree, home, True)
        os.chmod(home, 0o755)
        shutil.copy(EXE, home)
        os.chown(home, 65534, 65534)
        runner = " ".join(NOBODY) + " env HOME=%s WINEPREFIX=%s/prefix" % (home, home)
        # That user's prefix, in its home, holds its state folder.
        del os.environ["LOCALAPPDATA"]
        subprocess.run(runner.split() + ["wineboot", "-i"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True, timeout=12 * TIME_LIMIT)
        pane = self.start(program=os.path.join(home, "tamberlyx.exe"), runner=runner)
        pane.wait_row(24, "Press a Key to Continue...")
        pane.keys("x")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("1")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        pane.keys("y", "a", "9", "Enter")
        pane.wait_row(1, "A. Strength         9                  M. Casting           11")
        pane.keys("Escape")
        pane.wait_row(1, "Do you wish to save your new attribute settings [Y/N]?")
        pane.keys("y")
        pane.wait_row(2, "An error occurred during the save.  Files may have been corrupted.")
        self.assertEqual(self.game_file("SAVE1", "PLAYER.DAT"), former)
        self.assertEqual(sorted(os.listdir(os.path.join(self.game, "SAVE1"))), ["DESC", "PLAYER.DAT"])
        pane.keys("x")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("q")
        # Alone on its console, as a program Explorer started is, it waits for
        # a key before it ends: wine's console shows no sign that it is a
        # terminal that stays open.
        pane.wait_text("Dropping back to DOS...\n\nPress any key to close this window.")
        pane.keys("x")
        self.assertEqual(pane.exit_status(), 0)


if __name__ == "__main__":
    unittest.main()
