"""Save positions on disk, in the upper-case names DOS gives them."""
import os
import shutil
import unittest

from harness import MENU_PROMPT, NOBODY, EditorTestCase, program_for_another_user, reach_save_question


class PositionTest(EditorTestCase):
    def test_menu_lists_the_upper_case_positions(self):
        pane = self.start_at_menu()
        self.assertEqual(pane.row(4), " 1 - Borvald beside the quiet millpond")
        self.assertEqual(pane.row(5), " 2 - Mira in the flooded mines")
        self.assertEqual(pane.row(7), " 4 - <not used yet>")
        pane.keys("1")
        pane.wait_row(14, "*** Attention!!! ***")
        self.assertEqual(pane.row(1), "A. Strength         22                 M. Casting           11")

    def test_a_save_that_cannot_be_written_shows_the_failure_screen(self):
        former = self.game_file("SAVE1", "PLAYER.DAT")
        pane = self.start_at_menu(prelude="ulimit -f 0;")
        reach_save_question(pane)
        pane.keys("y")
        pane.wait_row(2, "An error occurred during the save.  Files may have been corrupted.")
        self.assertEqual(pane.row(3), "PLAYER.DAT is as it was; nothing was saved.")
        self.assertEqual(pane.row(4), "Cause: writing the new file: File too large.")
        self.assertEqual(pane.row(5), "Press a Key to Continue...")
        self.assertEqual(pane.show("#{window_bell_flag}"), "1")
        pane.keys("x")
        pane.wait_row(9, MENU_PROMPT)
        self.assertEqual(self.game_file("SAVE1", "PLAYER.DAT"), former)
        self.assertEqual(sorted(os.listdir(os.path.join(self.game, "SAVE1"))), ["DESC", "PLAYER.DAT"])
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)

    @unittest.skipUnless(shutil.which("setpriv") and os.geteuid() == 0, "needs root and setpriv")
    def test_a_folder_the_user_may_not_write_keeps_the_former_file(self):
        # As an unprivileged user, a save position folder without write access
        # refuses the backup; the save stops before touching PLAYER.DAT.
        former = self.game_file("SAVE1", "PLAYER.DAT")
        os.chmod(self.game, 0o755)
        os.chmod(os.path.join(self.game, "SAVE1"), 0o555)
        os.chmod(os.path.join(self.game, "SAVE1", "PLAYER.DAT"), 0o666)
        pane = self.start(runner=" ".join(NOBODY), binary=program_for_another_user(self))
        pane.wait_row(24, "Press a Key to Continue...")
        pane.keys("x")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("1")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        pane.keys("y", "a", "9", "Enter", "Escape")
        pane.wait_row(1, "Do you wish to save your new attribute settings [Y/N]?")
        pane.keys("y")
        pane.wait_row(2, "An error occurred during the save.  Files may have been corrupted.")
        self.assertEqual(pane.row(3), "PLAYER.DAT is as it was; nothing was saved.")
        self.assertEqual(pane.row(4), "Cause: writing the new file: Permission denied.")
        self.assertEqual(self.game_file("SAVE1", "PLAYER.DAT"), former)
        self.assertEqual(sorted(os.listdir(os.path.join(self.game, "SAVE1"))), ["DESC", "PLAYER.DAT"])


if __name__ == "__main__":
    unittest.main()
