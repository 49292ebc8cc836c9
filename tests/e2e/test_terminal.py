"""The program in a real terminal: about screen, quitting, cursor, size, signals."""
import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from harness import BINARY, MENU_PROMPT, TIME_LIMIT, EditorTestCase

ENDED_BY_CTRL_C = "Ended with Ctrl+C; nothing was saved."


def last_line(pane):
    """The last line the pane shows that is not blank."""
    lines = [line.rstrip() for line in pane.rows() if line.strip()]
    return lines[-1] if lines else ""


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

    def test_window_sizes(self):
        # (width, height, the notice's first row or None, what a typed y does)
        cases = [
            (80, 24, None, "acts"),
            (80, 25, None, "acts"),
            (79, 24, "Tamberlyx needs a window of at least 80 columns and 24 rows; this one has 79", "dropped"),
            (80, 23, "Tamberlyx needs a window of at least 80 columns and 24 rows; this one has 80", "dropped"),
            (40, 10, "Tamberlyx needs a window of at least 80", "dropped"),
        ]
        for width, height, notice, _ in cases:
            with self.subTest(size="%dx%d" % (width, height)):
                pane = self.start(width=width, height=height)
                if notice is None:
                    pane.wait_row(24, "Press a Key to Continue...")
                    self.assertEqual(pane.row(1), "Tamberlyx")
                    pane.keys("x")
                    pane.wait_row(9, MENU_PROMPT)
                else:
                    pane.wait_row(1, notice)
                    self.assertNotIn("Press a Key", pane.text())
                    # Keys typed now are dropped: position 2 and y would act.
                    pane.keys("x", "2", "y")
                    self.assertIn(notice, pane.text())
                    pane.tmux("resize-window", "-x", "80", "-y", "24")
                    pane.wait_row(24, "Press a Key to Continue...")
                    pane.keys("x")
                    pane.wait_row(9, MENU_PROMPT)
                self.assertEqual(pane.row(11), "")
                pane.keys("q")
                self.assertEqual(pane.exit_status(), 0)
                pane.close()

    def test_q_esc_and_ctrl_c_leave_the_notice(self):
        for key, status in (("q", 0), ("Q", 0), ("Escape", 0), ("C-c", 128 + signal.SIGINT)):
            with self.subTest(key=key):
                pane = self.start(width=40, height=10)
                pane.wait_text("Tamberlyx needs a window")
                pane.keys(key)
                self.assertEqual(pane.exit_status(), status)
                self.assertEqual(last_line(pane) == ENDED_BY_CTRL_C, key == "C-c")
                self.assertTrue(pane.modes_restored())
                self.assertEqual(pane.show("#{alternate_on}"), "0")
                self.assertEqual(os.listdir(os.path.join(self.game, "SAVE1")), ["DESC", "PLAYER.DAT"])
                pane.close()

    def test_a_larger_window_shows_the_screen_at_its_top_left(self):
        pane = self.start(width=100, height=30)
        pane.wait_row(24, "Press a Key to Continue...")
        self.assertEqual(pane.row(1), "Tamberlyx")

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
                self.assert_menu_unmoved(pane, menu)
                pane.keys("q")
                self.assertEqual(pane.exit_status(), 0)
                pane.close()

    def test_signals_restore_the_terminal(self):
        # Signals from outside end the key wait; SIGSEGV and SIGABRT stand
        # for faults, restored from the signal handler itself.
        cases = [signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2,
                 signal.SIGPIPE, signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO, signal.SIGPWR,
                 signal.SIGRTMIN, signal.SIGRTMAX, signal.SIGSEGV, signal.SIGABRT, signal.SIGTRAP, signal.SIGSYS]
        if os.environ.get("TAMBERLYX_PORTABLE") == "1":
            # Built as for a system that has no such signals: they are not caught.
            cases = [number for number in cases if number not in (signal.SIGPWR, signal.SIGRTMIN, signal.SIGRTMAX)]
        for number in cases:
            with self.subTest(signal=signal.Signals(number).name if number in signal.Signals._value2member_map_
                              else number):
                pane = self.start(prelude="ulimit -c 0;")
                pane.wait_row(24, "Press a Key to Continue...")
                os.kill(pane.program_pid(), number)
                self.assertEqual(pane.exit_status(), 128 + number)
                # SIGINT is what Ctrl+C sends; no other signal is said to be it.
                self.assertEqual(ENDED_BY_CTRL_C in pane.text(), number == signal.SIGINT)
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
        pane = self.start(prelude="TERM=dumb; export TERM;")
        self.assertEqual(pane.exit_status(), 1)
        self.assertEqual(pane.text().strip(),
                         "tamberlyx: the terminal type 'dumb' cannot place the cursor or clear the screen.")
        self.assertTrue(pane.modes_restored())
        self.assertEqual(pane.show("#{alternate_on}"), "0")

    def test_a_type_this_system_does_not_describe_runs_as_xterm_and_says_so_after_exit(self):
        # A name that no system describes: ncurses looks in the system's
        # folders whatever TERMINFO_DIRS says (and ignores it for root), so
        # a real type's name (xterm-kitty) fails once its package is there.
        term = "tamberlyx-no-such-terminal"
        pane = self.start_at_menu(prelude="TERM=%s; export TERM;" % term)
        pane.keys("Home", "F1", "Up")
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)
        # One line, wrapped by the terminal.
        note = ("Dropping back to DOS... tamberlyx: this system has no description of the terminal type "
                "'%s', so xterm-256color was used; install the type's own (kitty-terminfo, foot-terminfo "
                "or ncurses-term) to use it." % term)
        self.assertIn("".join(note.split()), "".join(pane.text().split()))
        self.assertTrue(pane.modes_restored())

    def test_in_a_latin_1_locale_the_glyphs_it_has_are_its_own_characters(self):
        # A Latin-1 locale of the test's own, made from the system's
        # sources. The terminal gets é ü £ ½ ß ° as their Latin-1 bytes,
        # and box drawing, which Latin-1 lacks, as ASCII stand-ins: in the
        # frame, and in the screen printed again after exit.
        locales = tempfile.mkdtemp(prefix="tamberlyx-locales-")
        self.addCleanup(shutil.rmtree, locales, True)
        subprocess.run(["localedef", "-i", "fr_FR", "-f", "ISO-8859-1", os.path.join(locales, "fr_FR.ISO-8859-1")],
                       check=True, timeout=TIME_LIMIT)
        with open(os.path.join(self.game, "SAVE4", "DESC"), "wb") as f:
            f.write(b"\x82\x81\x9c\xab\xe1\xf8 \xc9\xcd\xbb")
        received = os.path.join(self.state, "received")
        pane = self.start(prelude="LOCPATH=%s LC_ALL=fr_FR.ISO-8859-1; export LOCPATH LC_ALL;" % locales)
        pane.wait_row(24, "Press a Key to Continue...")
        pane.tmux("pipe-pane", "-o", "cat >> %s" % received)
        pane.keys("x")
        pane.wait_row(9, MENU_PROMPT)
        # Ended by a signal at the menu, it prints the menu again.
        os.kill(pane.program_pid(), signal.SIGTERM)
        self.assertEqual(pane.exit_status(), 128 + signal.SIGTERM)
        glyphs = b"\xe9\xfc\xa3\xbd\xdf\xb0 +-+"
        pane.wait_for(lambda: b" 4 - " + glyphs + b"\r\n" in self.read_bytes(received), "the screen printed again")
        self.assertEqual(self.read_bytes(received).count(glyphs), 2)

    @staticmethod
    def read_bytes(path):
        with open(path, "rb") as f:
            return f.read()

    def test_ctrl_c_at_every_prompt_ends_the_program_and_saves_nothing(self):
        # The keys that lead from the menu to each prompt.
        prompts = [
            ("the about screen", [], (24, "Press a Key to Continue...")),
            ("the menu", ["x"], (9, MENU_PROMPT)),
            ("the attention question", ["x", "1"], (21, "Please type [Y]es or [N]o:")),
            ("the calibration prompt", ["x", "1", "n"], (14, "*** I need more information to decode the file!!! ***")),
            ("the editor", ["x", "1", "y"], (14, "Edit Attribute")),
            ("the number field", ["x", "1", "y", "a", "3"], (22, None)),
            ("the save question", ["x", "1", "y", "a", "3", "0", "Enter", "Escape"],
             (1, "Do you wish to save your new attribute settings [Y/N]?")),
        ]
        before = self.game_file("SAVE1", "PLAYER.DAT")
        for label, keys, (row, text) in prompts:
            with self.subTest(prompt=label):
                pane = self.start()
                pane.wait_row(24, "Press a Key to Continue...")
                for key in keys:
                    pane.keys(key)
                if text is None:
                    pane.wait_for(lambda: pane.row(row).endswith(" 3"), "the typed digit")
                else:
                    pane.wait_row(row, text)
                shown = pane.rows()
                pane.keys("C-c")
                self.assertEqual(pane.exit_status(), 130)
                self.assertTrue(pane.modes_restored())
                self.assertEqual(pane.show("#{alternate_on}"), "0")
                # Below the screen as it was, the restored terminal says that nothing was saved.
                restored = [line.rstrip() for line in pane.rows() if line.strip()]
                screen = [line.rstrip() for line in shown if line.strip()]
                self.assertEqual(restored[-4:], screen[-3:] + [ENDED_BY_CTRL_C])
                self.assertEqual(self.game_file("SAVE1", "PLAYER.DAT"), before)
                self.assertEqual(sorted(os.listdir(os.path.join(self.game, "SAVE1"))), ["DESC", "PLAYER.DAT"])
                pane.close()

    def start_in_shell(self, shell):
        """The program started from an interactive shell, at the attention
        question; the pane and the screen it shows."""
        pane = self.start(binary=shell)
        pane.wait_for(lambda: "$" in pane.text() or "#" in pane.text(), "the shell's prompt")
        pane.tmux("send-keys", "-l", "PS1='> '; %s" % BINARY)
        pane.keys("Enter")
        pane.wait_row(24, "Press a Key to Continue...")
        pane.keys("x")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("1")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        return pane, pane.rows()

    def continue_with_fg(self, pane, screen):
        """fg at the shell's prompt brings the screen back as it was, and its keys act."""
        pane.tmux("send-keys", "-l", "fg")
        pane.keys("Enter")
        pane.wait_for(lambda: pane.rows() == screen, "the screen as it was")
        self.assertEqual(pane.show("#{alternate_on}"), "1")
        pane.keys("y")
        pane.wait_row(14, "Edit Attribute")

    def test_ctrl_z_gives_the_shell_its_terminal_and_fg_brings_the_screen_back(self):
        # In interactive shells, whose job control stops and continues it.
        # dash, unlike bash, puts back no modes of its own when a job stops:
        # what its stty shows there is what the program left.
        modes = "stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e echo -e isig | sort | tr '\\n' ' '; echo"
        for shell in ("bash --norc --noprofile -i", "dash -i"):
            with self.subTest(shell=shell.split()[0]):
                pane, screen = self.start_in_shell(shell)
                pane.keys("C-z")
                pane.wait_for(lambda: pane.show("#{alternate_on}") == "0", "the user's screen")
                pane.wait_text("Stopped")
                self.assertTrue(pane.cursor()[2])
                # The shell reads whole lines again, and echoes them.
                pane.tmux("send-keys", "-l", modes)
                pane.keys("Enter")
                pane.wait_text("\necho icanon isig\n")
                self.continue_with_fg(pane, screen)
                pane.close()

    def test_continued_after_a_stop_it_did_not_make_it_takes_the_terminal_again(self):
        # SIGSTOP cannot be caught: bash gives the terminal its own modes and
        # writes on the program's screen while the program is stopped.
        pane, screen = self.start_in_shell("bash --norc --noprofile -i")
        terminal = pane.show("#{pane_tty}")[len("/dev/"):]
        (pid,) = subprocess.run(["pgrep", "-t", terminal, "-x", "tamberlyx"], stdout=subprocess.PIPE,
                                text=True).stdout.split()
        os.kill(int(pid), signal.SIGSTOP)
        pane.wait_text("Stopped")
        self.continue_with_fg(pane, screen)

    def test_a_paste_reaches_only_the_number_field(self):
        pane = self.start_at_menu()
        pane.keys("1")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        # Pasted at the question, its n, y and q would act.
        pane.tmux("set-buffer", "nyq2")
        pane.tmux("paste-buffer", "-p")
        pane.keys("y")
        pane.wait_row(14, "Edit Attribute")
        pane.keys("a")
        pane.wait_for(lambda: pane.row(22).startswith("Enter a new value for Strength ["), "the Strength field")
        field = pane.row(22)
        pane.tmux("set-buffer", "x4\ry2")
        pane.tmux("paste-buffer", "-p")
        pane.wait_row(22, field + " 42")
        pane.keys("Enter")
        pane.wait_text("A. Strength         42 ")


if __name__ == "__main__":
    unittest.main()
