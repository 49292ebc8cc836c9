"""Keys without a character code and what terminals send by themselves do
nothing at any prompt; Esc still acts at once."""
import unittest

from harness import ATTRIBUTE_PROMPT, MENU_PROMPT, EditorTestCase


# Alt combinations as tmux types them: ESC and the character, or the
# modified cursor sequence.
ALT_KEYS = ["M-q", "M-x", "M-a", "M-n", "M-y", "M-Y", "M-1", "M-5", "M-Up", "M-Left", "M-Down"]

# Byte strings a terminal sends by itself or for Alt; each holds characters
# (y, n, 1, 2, 4, a, R, Escape) that some prompt would act on.
SEQUENCES = [
    b"\x1b\x1b[A",                              # Alt+Up as ESC before Up
    b"\x1bP>|tmux yes no 1 24 a\x1b\\",         # DCS reply
    b"\x1bP1$r0m\x1b\\",                        # DCS reply to a request of attributes
    b"\x1b]11;rgb:1a1a/2b2b/3c3c\x1b\\",        # OSC 11 colour reply, ended by ST
    b"\x1b]10;rgb:ffff/ffff/ffff\x07",          # OSC 10 colour reply, ended by BEL
    b"\x1b_yes no 1 a\x1b\\",                   # APC
    b"\x1b[12;40R",                             # CSI cursor position report
    b"\x1b[?64;1;2;6;22c",                      # CSI device attributes
    b"\x1b[I",                                  # focus in
]


class IgnoredKeysTest(EditorTestCase):
    def send_ignored(self, pane):
        for key in ALT_KEYS:
            pane.keys(key)
        for sequence in SEQUENCES:
            pane.tmux("send-keys", "-H", *["%02x" % byte for byte in sequence])

    def walk_every_prompt(self, pane):
        # The menu: position 4 answers only if nothing before it acted.
        menu = pane.rows()
        self.send_ignored(pane)
        self.assert_menu_unmoved(pane, menu)
        self.send_ignored(pane)
        pane.keys("2")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        self.assertEqual(pane.row(14), "*** Attention!!! ***")

        # The attention question, then the calibration prompt.
        self.send_ignored(pane)
        pane.keys("n")
        pane.wait_row(14, "*** I need more information to decode the file!!! ***")
        self.send_ignored(pane)
        pane.keys("a")
        pane.wait_row(22, "Enter a value for Strength:")

        # The number field of the calibration.
        self.send_ignored(pane)
        pane.keys("2", "4")
        pane.wait_row(22, "Enter a value for Strength: 24")
        self.assertEqual(pane.cursor(), (22, 31, True))
        pane.keys("Enter")
        pane.wait_row(15, "I have adjusted my decoding key to match your input.  Above are the")
        self.assertEqual(pane.row(1), "A. Strength         24                 M. Casting           27")

        # The attention question again, then the editor prompt.
        self.send_ignored(pane)
        pane.keys("y")
        pane.wait_row(14, "Edit Attribute")
        self.send_ignored(pane)
        pane.keys("b")
        pane.wait_for(lambda: pane.row(22).startswith("Enter a new value for Dexterity ["), "the Dexterity field")
        field = pane.row(22)

        # The number field of the editor; Esc aborts it at once.
        self.send_ignored(pane)
        pane.keys("7")
        pane.wait_row(22, field + " 7")
        pane.keys("Escape")
        pane.wait_row(24, "Entry aborted... Press a Key to Continue...")
        self.assertEqual(pane.row(22), field + " ESC")

        # Esc leaves the editor, and then the program.
        pane.keys("x")
        pane.wait_row(14, "Edit Attribute")
        pane.keys("Escape")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("Escape")
        self.assertEqual(pane.exit_status(), 0)
        self.assertTrue(pane.modes_restored())

    def test_nothing_but_the_keys_that_act_acts_at_any_prompt(self):
        for term in ("", "xterm-256color", "screen"):
            with self.subTest(term=term or "tmux's own"):
                prelude = "TERM=%s; export TERM;" % term if term else ""
                pane = self.start_at_menu(prelude=prelude)
                self.walk_every_prompt(pane)
                pane.close()

    def test_ignored_input_at_the_calibration_prompt_does_not_end_the_program(self):
        # Esc ends the program at this prompt: Alt+A (ESC a) and a DCS reply
        # (ESC P ... ESC \) must not be taken for it.
        pane = self.start_at_menu()
        pane.keys("2")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        pane.keys("n")
        pane.wait_row(14, "*** I need more information to decode the file!!! ***")
        screen = pane.rows()
        pane.keys("M-a")
        pane.tmux("send-keys", "-H", "1b", "50", "31", "24", "72", "1b", "5c")
        pane.keys("M-Up")
        pane.keys("c")
        pane.wait_row(22, "Enter a value for Intelligence:")
        self.assertEqual(pane.rows()[:19], screen[:19])
        self.assertEqual(pane.row(20), ATTRIBUTE_PROMPT + " C")
        pane.keys("Escape")
        pane.wait_row(24, "Entry aborted... Press a Key to Continue...")
        pane.keys("x")
        pane.wait_row(14, "*** I need more information to decode the file!!! ***")
        pane.keys("Escape")
        self.assertEqual(pane.exit_status(), 0)
        self.assertTrue(pane.modes_restored())


if __name__ == "__main__":
    unittest.main()
