"""The whole job: confirm or calibrate, edit, save."""
import os
import unittest

from harness import ATTRIBUTE_PROMPT, MENU_PROMPT, EditorTestCase, reach_save_question
from scenarios import SharedScenarios


class EditingTest(SharedScenarios, EditorTestCase):
    def test_calibration_from_one_known_value_corrects_the_others(self):
        pane = self.start_at_menu()
        pane.keys("2")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        self.assertNotEqual(pane.row(11), "K. Mana             30                 W. Swimming          7")
        pane.keys("n")
        pane.wait_row(14, "*** I need more information to decode the file!!! ***")
        pane.keys("a")
        pane.wait_row(22, "Enter a value for Strength:")
        pane.keys("2", "4", "Enter")
        pane.wait_row(15, "I have adjusted my decoding key to match your input.  Above are the")
        self.assertEqual(pane.row(1), "A. Strength         24                 M. Casting           27")
        self.assertEqual(pane.row(3), "C. Intelligence     29                 O. Search            9")
        self.assertEqual(pane.row(11), "K. Mana             30                 W. Swimming          7")
        self.assertEqual(pane.row(17), "Please type [Y]es or [N]o:")

    def test_escape_in_the_field_then_at_the_calibration_prompt_ends_the_program(self):
        before = {name: self.game_file("SAVE2", name) for name in os.listdir(os.path.join(self.game, "SAVE2"))}
        pane = self.start_at_menu()
        pane.keys("2")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        pane.keys("n")
        pane.wait_row(20, ATTRIBUTE_PROMPT)
        pane.keys("d", "4", "Escape")
        pane.wait_row(24, "Entry aborted... Press a Key to Continue...")
        self.assertEqual(pane.row(22), "Enter a value for Attack: ESC")
        pane.keys("Escape")
        pane.wait_row(14, "*** I need more information to decode the file!!! ***")
        pane.keys("Escape")
        self.assertEqual(pane.exit_status(), 0)
        self.assertTrue(pane.modes_restored())
        self.assertIn("or her settings before jumping back into the editor.\n" + ATTRIBUTE_PROMPT, pane.text())
        self.assertNotIn("Thank you", pane.text())
        after = {name: self.game_file("SAVE2", name) for name in os.listdir(os.path.join(self.game, "SAVE2"))}
        self.assertEqual(after, before)

    def test_a_value_out_of_range_is_asked_again(self):
        pane = self.start_at_menu()
        pane.keys("1")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        pane.keys("Y")
        pane.wait_row(20, ATTRIBUTE_PROMPT)
        pane.keys("b", "3", "0", "0", "Enter")
        pane.wait_row(22, "Please try again.")
        self.assertEqual(pane.row(21), "The value must be from 0 to 255, inclusive.")
        self.assertEqual(pane.row(24), "Enter a new value for Dexterity [ 18 ]:")
        self.assertEqual(pane.cursor(), (24, 41, True))
        pane.keys("2", "5", "5", "Enter")
        pane.wait_row(2, "B. Dexterity        255                N. Traps             0")

    def test_a_player_file_the_game_saved_meanwhile_is_not_overwritten(self):
        pane = self.start_at_menu()
        reach_save_question(pane)
        saved_by_the_game = bytes(reversed(self.game_file("SAVE1", "PLAYER.DAT")))
        with open(os.path.join(self.game, "SAVE1", "PLAYER.DAT"), "wb") as f:
            f.write(saved_by_the_game)
        pane.keys("y")
        pane.wait_row(2, "PLAYER.DAT has changed since it was loaded.  Nothing was saved.")
        self.assertEqual(pane.row(3), "Quit the game (and DOSBox), then open the position again.")
        self.assertEqual(pane.row(4), "Press a Key to Continue...")
        self.assertEqual(pane.show("#{window_bell_flag}"), "1")
        pane.keys("x")
        pane.wait_row(9, MENU_PROMPT)
        self.assertEqual(self.game_file("SAVE1", "PLAYER.DAT"), saved_by_the_game)
        self.assertEqual(sorted(os.listdir(os.path.join(self.game, "SAVE1"))), ["DESC", "PLAYER.DAT"])


if __name__ == "__main__":
    unittest.main()
