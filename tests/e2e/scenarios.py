"""Scenarios that every build of the program runs alike, the native binary in
a terminal, the Windows one in wine's console and the page in a browser: a
test case mixes them in and brings its own start_at_menu."""
import os

from harness import ATTRIBUTE_PROMPT, MENU_PROMPT, SAVE_QUESTION, decode, reach_save_question


class SharedScenarios:
    def expect_hidden_cursor(self, pane, row, column):
        """The cursor is hidden; where the console reports it truly, it stands at row, column."""
        self.assertEqual(pane.cursor(), (row, column, False))

    def expect_cursor(self, pane, row, column, visible):
        """The cursor comes to row, column, shown or hidden: a console may draw
        the frame's cells before it moves the cursor, so wait for it."""
        pane.wait_for(lambda: pane.cursor() == (row, column, visible),
                      "the cursor at row %d, column %d, %s" % (row, column, "shown" if visible else "hidden"))

    def expect_restored(self, pane):
        """The terminal's modes are as the program found them."""
        self.assertTrue(pane.modes_restored())

    def window_title(self, pane):
        """The title of the window the program runs in."""
        return pane.show("#{pane_title}")

    def expect_bell(self, pane):
        """The bell rang since the pane started."""
        self.assertEqual(pane.show("#{window_bell_flag}"), "1")

    def test_typical_run_sets_strength_and_keeps_a_backup(self):
        former = self.game_file("SAVE1", "PLAYER.DAT")
        pane = self.start_at_menu()
        pane.keys("1")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        self.expect_hidden_cursor(pane, 21, 28)
        pane.keys("y")
        pane.wait_row(20, ATTRIBUTE_PROMPT)
        pane.keys("a")
        pane.wait_row(22, "Enter a new value for Strength [ 22 ]:")
        self.expect_cursor(pane, 22, 40, True)
        pane.keys("3", "0")
        pane.wait_row(22, "Enter a new value for Strength [ 22 ]: 30")
        self.expect_cursor(pane, 22, 42, True)
        pane.keys("Enter")
        pane.wait_row(1, "A. Strength         30                 M. Casting           11")
        pane.wait_for(lambda: not pane.cursor()[2], "the cursor to be hidden")
        pane.keys("Escape")
        pane.wait_row(1, SAVE_QUESTION)
        pane.keys("y")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)

        written = self.game_file("SAVE1", "PLAYER.DAT")
        self.assertEqual(self.game_file("SAVE1", "PLAYER.OLD"), former)
        self.assertEqual(len(written), len(former))
        self.assertEqual(decode(written, 0, 90), 30)
        self.assertEqual([i for i in range(len(former)) if written[i] != former[i]], [31])
        self.assertEqual(sorted(os.listdir(os.path.join(self.game, "SAVE1"))), ["DESC", "PLAYER.DAT", "PLAYER.OLD"])

    def test_the_two_error_dialogues(self):
        pane = self.start_at_menu()
        pane.keys("4")
        pane.wait_row(11, "Save Position 4 is not in use.")
        self.assertEqual(pane.row(9), MENU_PROMPT + " 4")
        self.assertEqual(pane.row(12), "Press a Key to Continue...")
        pane.keys("x")
        pane.wait_row(10, "")
        pane.keys("3")
        pane.wait_row(11, "PLAYER.DAT does not exist or is corrupted for this save position.")
        self.assertEqual(pane.row(10), "Reading PLAYER.DAT file...")
        pane.keys("Enter")
        pane.wait_row(11, "")
        self.assertEqual(pane.row(9), MENU_PROMPT)

    def test_escape_in_the_calibration_ends_the_program_with_its_screen_kept(self):
        before = {name: self.game_file("SAVE2", name) for name in os.listdir(os.path.join(self.game, "SAVE2"))}
        pane = self.start_at_menu()
        pane.keys("2")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        pane.keys("n")
        pane.wait_row(20, ATTRIBUTE_PROMPT)
        pane.keys("Escape")
        self.assertEqual(pane.exit_status(), 0)
        self.expect_restored(pane)
        self.assertIn("*** I need more information to decode the file!!! ***", pane.text())
        self.assertNotIn("Thank you", pane.text())
        after = {name: self.game_file("SAVE2", name) for name in os.listdir(os.path.join(self.game, "SAVE2"))}
        self.assertEqual(after, before)

    def test_descriptions_show_their_glyphs_and_never_act(self):
        # Control bytes and escape sequences read from a file show as code
        # page 437 glyphs: none clears the screen or sets the window's title.
        descriptions = {"SAVE1": b"\x01\xdb\x82\xb0 \x1b[2J<b>", "SAVE4": b"\x1b[2J\x1b]2;pwned\x07\x01\xc9\xcd\xbb"}
        for folder, text in descriptions.items():
            with open(os.path.join(self.game, folder, "DESC"), "wb") as f:
                f.write(text)
        pane = self.start_at_menu()
        self.assertEqual(pane.row(4), " 1 - \u263a\u2588\u00e9\u2591 \u2190[2J<b>")
        self.assertEqual(pane.row(7), " 4 - \u2190[2J\u2190]2;pwned\u263a\u2554\u2550\u2557")
        self.assertEqual(pane.row(1), "Tamberlyx")
        self.assertNotEqual(self.window_title(pane), "pwned")

    def test_calibration_from_one_known_value_corrects_the_others(self):
        pane = self.start_at_menu()
        pane.keys("2")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        self.assertNotEqual(pane.row(11), "K. Mana             30                 W. Swimming          7")
        pane.keys("n")
        pane.wait_row(14, "*** I need more information to decode the file!!! ***")
        pane.keys("a")
        pane.wait_row(22, "Enter a value for Strength:")
        self.expect_cursor(pane, 22, 29, True)
        pane.keys("2", "4", "Enter")
        pane.wait_row(15, "I have adjusted my decoding key to match your input.  Above are the")
        self.assertEqual(pane.row(1), "A. Strength         24                 M. Casting           27")
        self.assertEqual(pane.row(3), "C. Intelligence     29                 O. Search            9")
        self.assertEqual(pane.row(11), "K. Mana             30                 W. Swimming          7")
        self.assertEqual(pane.row(17), "Please type [Y]es or [N]o:")
        pane.wait_for(lambda: not pane.cursor()[2], "the cursor to be hidden")

    def test_a_player_file_the_game_saved_meanwhile_is_not_overwritten(self):
        pane = self.start_at_menu()
        reach_save_question(pane)
        saved_by_the_game = bytes(reversed(self.game_file("SAVE1", "PLAYER.DAT")))
        self.write_game_file("SAVE1/PLAYER.DAT", saved_by_the_game)
        pane.keys("y")
        pane.wait_row(2, "PLAYER.DAT has changed since it was loaded.  Nothing was saved.")
        self.assertEqual(pane.row(3), "Quit the game (and DOSBox), then open the position again.")
        self.assertEqual(pane.row(4), "Press a Key to Continue...")
        self.expect_bell(pane)
        pane.keys("x")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)
        self.assertEqual(self.game_file("SAVE1", "PLAYER.DAT"), saved_by_the_game)
        self.assertEqual(sorted(os.listdir(os.path.join(self.game, "SAVE1"))), ["DESC", "PLAYER.DAT"])
