"""The whole job: confirm or calibrate, edit, save."""
import os
import unittest

from harness import ATTRIBUTE_PROMPT, EditorTestCase
from scenarios import SharedScenarios


class EditingTest(SharedScenarios, EditorTestCase):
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


if __name__ == "__main__":
    unittest.main()
