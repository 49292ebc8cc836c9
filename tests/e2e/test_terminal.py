"""The program in a real terminal: about screen, quitting, cursor, size, signals."""
import os
import signal
import unittest

from harness import EditorTestCase

MENU_PROMPT = "Choose position to edit [1..4] or [Q] to quit:"


class TerminalTest(EditorTestCase):
    def test_about_screen_fills_the_text_area_with_the_cursor_hidden(self):
        pane = self.start()
        pane.wait_row(24, "Press a Key to Continue...")
        self.assertEqual(pane.row(1), "Tamberlyx")
        self.assertEqual(pane.row(4), "Written for UnderWorld version F1.50S")
        self.assertFalse(pane.cursor()[2])
        self.assertEqual(pane.show("#{alternate_on}"), "1")

    def test_any_key_leaves_the_about_screen(self):
        for key in ("x", "Escape", "Up", "F5", "Enter"):
            with self.subTest(key=key):
                pane = self.start()
                pane.wait_row(24, "Press a Key to Continue...")
                pane.keys(key)
                pane.wait_row(9, "Choose position to edit [1..4] or [Q] to quit:")
                self.assertEqual(pane.row(1), "Tamberlyx")
                self.assertEqual(pane.cursor(), (9, 48, False))
                pane.close()

    def test_quitting_leaves_the_farewell_and_the_terminal_as_it_was(self):
        for key in ("q", "Q", "Escape"):
            with self.subTest(key=key):
                pane = self.start_at_menu()
                pane.keys(key)
                self.assertEqual(pane.exit_status(), 0)
                self.assertIn("Thank you for using Tamberlyx.\nDropping back to DOS...", pane.text())
                self.assertTrue(pane.modes_restored())
                self.assertEqual(pane.show("#{alternate_on}"), "0")
                self.assertTrue(pane.cursor()[2])
                pane.close()

    def test_a_small_terminal_shows_a_notice_until_it_is_resized(self):
        pane = self.start(width=70, height=20)
        pane.wait_text("Tamberlyx needs a terminal of 80 columns and 25 rows.")
        self.assertNotIn("Press a Key", pane.text())
        pane.tmux("resize-window", "-x", "80", "-y", "25")
        pane.wait_row(24, "Press a Key to Continue...")
        self.assertEqual(pane.row(1), "Tamberlyx")
        pane.tmux("resize-window", "-x", "100", "-y", "30")
        pane.wait_for(lambda: pane.rows() and len(pane.rows()) == 30, "the larger size")
        self.assertEqual(pane.row(1), "Tamberlyx")
        self.assertEqual(pane.row(24), "Press a Key to Continue...")

    def test_a_key_typed_while_the_notice_shows_acts_once_the_screen_is_back(self):
        pane = self.start(width=60, height=25)
        pane.wait_text("Tamberlyx needs a terminal of 80 columns and 25 rows.")
        pane.keys("x")
        pane.keys("2")
        self.assertIn("Tamberlyx needs a terminal", pane.text())
        pane.tmux("resize-window", "-x", "80", "-y", "25")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        self.assertEqual(pane.row(14), "*** Attention!!! ***")

    def test_keys_without_a_character_do_nothing_at_the_menu(self):
        # With a TERM that does not match tmux, Home arrives as ESC [ 1 ~: it
        # must not act as Esc (quit) followed by 1 (a position).
        for term in ("screen", "xterm-256color"):
            with self.subTest(term=term):
                pane = self.start_at_menu(prelude="TERM=%s; export TERM;" % term)
                menu = pane.rows()
                pane.keys("Home", "End", "PPage", "NPage", "IC", "DC", "F1", "F12", "C-Up", "S-Left", "BTab",
                          "M-Up")
                pane.tmux("send-keys", "-H", "1b", "5b", "31", "7e", "1b", "5b", "34", "7e")
                # Position 4 answers only if every key before it did nothing.
                pane.keys("4")
                pane.wait_row(11, "Save Position 4 is not in use.")
                self.assertEqual(pane.rows()[:8], menu[:8])
                self.assertEqual(pane.row(9), "Choose position to edit [1..4] or [Q] to quit: 4")
                pane.keys("x")
                pane.wait_row(11, "")
                pane.keys("q")
                self.assertEqual(pane.exit_status(), 0)
                pane.close()

    def test_signals_restore_the_terminal(self):
        # Signals from outside end the key wait; SIGSEGV and SIGABRT stand
        # for faults, restored from the signal handler itself.
        cases = [signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2,
                 signal.SIGPIPE, signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO, signal.SIGPWR,
                 signal.SIGRTMIN, signal.SIGRTMAX, signal.SIGSEGV, signal.SIGABRT, signal.SIGTRAP, signal.SIGSYS]
        for number in cases:
            with self.subTest(signal=signal.Signals(number).name if number in signal.Signals._value2member_map_
                              else number):
                pane = self.start(prelude="ulimit -c 0;")
                pane.wait_row(24, "Press a Key to Continue...")
                os.kill(pane.program_pid(), number)
                self.assertEqual(pane.exit_status(), 128 + number)
                self.assertTrue(pane.modes_restored())
                self.assertEqual(pane.show("#{alternate_on}"), "0")
                self.assertTrue(pane.cursor()[2])
                pane.close()

    def test_sigusr1_at_the_menu_leaves_the_terminal_as_it_was(self):
        pane = self.start_at_menu()
        os.kill(pane.program_pid(), signal.SIGUSR1)
        self.assertEqual(pane.exit_status(), 128 + signal.SIGUSR1)
        self.assertTrue(pane.modes_restored())
        self.assertEqual(pane.show("#{alternate_on}"), "0")
        self.assertTrue(pane.cursor()[2])
        self.assertIn(MENU_PROMPT, pane.text())

    def test_a_terminal_that_cannot_place_the_cursor_is_refused(self):
        for term in ("dumb", "tamberlyx-nonesuch"):
            with self.subTest(term=term):
                pane = self.start(prelude="TERM=%s; export TERM;" % term)
                self.assertEqual(pane.exit_status(), 1)
                expected = {
                    "dumb": "tamberlyx: the terminal type 'dumb' cannot place the cursor or clear the screen",
                    "tamberlyx-nonesuch": "tamberlyx: cannot use the terminal type 'tamberlyx-nonesuch'",
                }[term]
                self.assertEqual(pane.text().strip(), expected)
                self.assertTrue(pane.modes_restored())
                self.assertEqual(pane.show("#{alternate_on}"), "0")
                pane.close()


if __name__ == "__main__":
    unittest.main()
