"""tamberlyx.exe in wine's console: about screen, keys, quitting, Ctrl+C, no console."""
import os
import shutil
import unittest

from harness import MENU_PROMPT
from wine_harness import WineTestCase, run_wine

FAREWELL = "Thank you for using Tamberlyx.\nDropping back to DOS..."
# STATUS_CONTROL_C_EXIT (0xC000013A) as wine hands it to the Unix shell: its low byte.
STOPPED_STATUS = 0x3A
ENDED_BY_CTRL_C = "Ended with Ctrl+C; nothing was saved."


class WineConsoleTest(WineTestCase):
    def test_about_screen_with_the_cursor_hidden(self):
        pane = self.start()
        pane.wait_row(24, "Press a Key to Continue...")
        self.assertEqual(pane.row(1), "Tamberlyx")
        self.assertEqual(pane.row(4), "Written for UnderWorld version F1.50S")
        self.assertFalse(pane.cursor()[2])

    def test_menu_after_any_key(self):
        for key in ("x", "Escape", "Up", "F5", "Enter"):
            with self.subTest(key=key):
                pane = self.start()
                pane.wait_row(24, "Press a Key to Continue...")
                pane.keys(key)
                pane.wait_row(9, MENU_PROMPT)
                self.assertEqual(pane.row(4), " 1 - Borvald beside the quiet millpond")
                self.assertEqual(pane.row(7), " 4 - <not used yet>")
                self.assertFalse(pane.cursor()[2])
                pane.close()

    def test_quitting_with_q_Q_and_Esc_leaves_the_farewell(self):
        for key in ("q", "Q", "Escape"):
            with self.subTest(key=key):
                pane = self.start_at_menu()
                pane.keys(key)
                self.assertEqual(pane.exit_status(), 0)
                # Wine's console keeps the program's last screen; the farewell
                # is printed once more on the user's screen buffer.
                self.assertIn(FAREWELL, pane.text())
                self.assertTrue(pane.cursor()[2])
                self.assertTrue(pane.modes_restored())
                pane.close()

    def test_alt_keys_and_keys_without_a_character_do_nothing_at_the_menu(self):
        pane = self.start_at_menu()
        menu = pane.rows()
        pane.keys("M-q", "M-1", "M-Q", "M-x", "F1", "F12", "Home", "End", "PPage", "NPage", "IC", "DC",
                  "Up", "C-Up", "S-Left", "BTab", "M-Up")
        self.assert_menu_unmoved(pane, menu)
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)

    def test_ctrl_c_restores_the_console_and_ends_as_windows_ends_a_stopped_program(self):
        pane = self.start_at_menu()
        pane.keys("1")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        pane.keys("C-c")
        self.assertEqual(pane.exit_status(), STOPPED_STATUS)
        self.assertTrue(pane.modes_restored())
        self.assertIn("*** Attention!!! ***", pane.text())
        # The line that follows the screen printed again on the user's buffer.
        lines = [line for line in pane.text().split("\n") if line.strip()]
        self.assertEqual(lines[-2:], ["Please type [Y]es or [N]o:", ENDED_BY_CTRL_C])
        self.assertTrue(pane.cursor()[2])

    def test_a_folder_given_as_the_argument_is_opened(self):
        # Explorer passes a folder dropped on the program as its one argument.
        game = self.folder("Ultima Underworld \u00e9")
        for name in os.listdir(self.game):
            shutil.move(os.path.join(self.game, name), game)
        pane = self.start(arguments="'%s'" % game, folder="/")
        pane.wait_row(24, "Press a Key to Continue...")
        pane.keys("x")
        pane.wait_row(4, " 1 - Borvald beside the quiet millpond")
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)

    def test_messages_wrap_at_blanks_to_the_console_s_width(self):
        # A folder name wider than the console stands alone on its lines, which the console breaks.
        long_name = "Z:\\" + "\\".join(["an-old-disk-of-games"] * 3)
        cases = [
            ("a misspelt attribute", "set 1 Strenght=30",
             "tamberlyx: 'Strenght' names no attribute: give a letter A to W, a name (Strength, Dexterity, "
             "Intelligence, Attack ... Swimming), skills (Attack to Swimming) or all. Did you mean Strength? "
             "Try 'tamberlyx --help' for more information."),
            ("a folder wider than the console", "-C '%s' show" % long_name,
             "tamberlyx: cannot enter the folder '%s': No such file or directory." % long_name),
        ]
        for width in (80, 60):
            for label, arguments, said in cases:
                with self.subTest(label, width=width):
                    pane = self.start(arguments, width=width)
                    self.assertNotEqual(pane.exit_status(), 0)
                    rows = [row.rstrip() for row in pane.rows() if row.strip()]
                    # Only a word wider than the console fills a row; the rest end at a blank short of its edge.
                    for row in rows:
                        self.assertTrue(len(row) < width or " " not in row, row)
                    joined = "".join(row + ("" if len(row) == width else " ") for row in rows)
                    self.assertEqual(joined.split(), said.split())
                    pane.close()

    def test_standard_input_that_is_not_a_console_is_refused(self):
        result = run_wine(cwd=self.game)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode().splitlines()[-1],
                         "tamberlyx: standard input and output must be a console.")
        self.assertEqual(result.stdout, b"")

    def test_version_and_usage(self):
        version = run_wine("--version")
        self.assertEqual(version.returncode, 0)
        self.assertTrue(version.stdout.decode().startswith("tamberlyx "))
        usage = run_wine("--bogus")
        self.assertEqual(usage.returncode, 2)

    def test_refusals_name_folders_as_windows_spells_them(self):
        game = "Z:" + os.path.realpath(self.game).replace("/", "\\")
        cases = [
            ("a missing folder", ["nowhere"], "tamberlyx: cannot enter the folder 'nowhere': No such file or directory."),
            ("a save folder", ["SAVE1"],
             "tamberlyx: '%s\\SAVE1' is a save folder; the game's folder is the one above it: '%s'." % (game, game)),
            ("a name with a blank", ["GOG", "Games"], "  tamberlyx \"GOG Games\""),
        ]
        for label, arguments, line in cases:
            with self.subTest(label):
                result = run_wine(*arguments, cwd=self.game)
                self.assertIn(line, result.stderr.decode().splitlines())

    def test_help_names_the_zip_s_documents_and_takes_windows_options(self):
        help_text = run_wine("--help").stdout.decode()
        self.assertIn("README.txt, beside tamberlyx.exe.", help_text)
        self.assertIn("  /?             the same as --help", help_text)
        self.assertNotIn("tamberlyx(6)", help_text)
        for option in ("/?", "-h"):
            with self.subTest(option):
                result = run_wine(option)
                self.assertEqual((result.returncode, result.stdout.decode()), (0, help_text))
        version = run_wine("-V").stdout.decode()
        self.assertIn("The full text is in LICENSE.txt, beside tamberlyx.exe.", version)
        self.assertNotIn("doc/tamberlyx", version)


if __name__ == "__main__":
    unittest.main()
