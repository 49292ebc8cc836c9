"""tamberlyx.exe on a desktop, as a player who never opens a terminal starts
it: double-clicked where the zip was unpacked (started as Explorer starts a
program, with a console window of its own), a folder dropped on it, or from a
Command Prompt window. Wine's windowed console under Xvfb, the system's folder
dialog, the windows found and given keys by xdotool."""
import os
import shutil
import subprocess
import unittest

from harness import MENU_PROMPT, SAMPLE, TIME_LIMIT
from wine_harness import EXE, WineDesktop, flowing, rows_text

UNPACKED = r"C:\Downloads\tamberlyx-windows"
PROGRAM = UNPACKED + r"\tamberlyx.exe"
# Where a player keeps a game that no store installed.
OWN_GAME = r"C:\Old Games\Under World"
# A game with a blank in its folder's name, where the program does not look
# for one by itself (GOG's folder would be found without asking).
DROPPED_GAME = r"C:\Games\Under World"
DIALOG = "Choose the game's folder, the one that holds SAVE1 to SAVE4"
MESSAGE = "Tamberlyx"
CANCELLED = "tamberlyx: the choice of the game's folder was cancelled."
PRESS_TO_CLOSE = "Press any key to close this window."
ABOUT_END = "Press a Key to Continue..."
# STATUS_CONTROL_C_EXIT (0xC000013A) as wine hands it to the Unix side: its low byte.
STOPPED_STATUS = 0x3A


def unix_part(windows_path):
    return windows_path[len("C:\\"):].split("\\")


class WindowedConsoleTest(unittest.TestCase):
    def setUp(self):
        if not EXE or not SAMPLE:
            self.fail("TAMBERLYX_EXE and TAMBERLYX_SAMPLE must name the built programs")
        self.desktop = WineDesktop()
        self.addCleanup(self.desktop.close)
        unpacked = self.desktop.drive_c(*unix_part(UNPACKED))
        os.makedirs(unpacked)
        shutil.copy(EXE, os.path.join(unpacked, "tamberlyx.exe"))
        for game in (OWN_GAME, DROPPED_GAME):
            os.makedirs(os.path.dirname(self.desktop.drive_c(*unix_part(game))), exist_ok=True)
            subprocess.run([SAMPLE, self.desktop.drive_c(*unix_part(game))], check=True, timeout=TIME_LIMIT)

    def double_click(self, *arguments):
        """Starts the program as Explorer does (the shell's ShellExecuteEx, in
        the program's folder), with `arguments` as Explorer passes a folder
        dropped on it; the process and its console window."""
        process = self.desktop.start("start", "/wait", "/d", UNPACKED, PROGRAM, *arguments)
        return process, self.desktop.wait_window(PROGRAM)

    def wait_console(self, condition, what, program="tamberlyx.exe"):
        """The console's rows once `condition(rows)` holds."""
        found = []

        def shown():
            rows = self.desktop.console_rows(program)
            if rows is not None and condition(rows):
                found.append(rows)
            return found

        try:
            self.desktop.wait_for(shown, what)
        except AssertionError as timeout:
            rows = self.desktop.console_rows(program)
            raise AssertionError("%s\nthe console shows:\n%s" % (timeout, rows_text(rows or []))) from None
        return found[0]

    def wait_console_text(self, text, program="tamberlyx.exe"):
        return self.wait_console(lambda rows: text in flowing(rows), repr(text), program)

    def choose_in_dialog(self, folder):
        """Types `folder` in the folder dialog's name box and chooses it."""
        dialog = self.desktop.wait_window(DIALOG)
        self.desktop.type(dialog, folder)
        self.desktop.wait_for(lambda: folder in (self.desktop.window_texts(DIALOG) or []),
                              "the dialog's name box to read %r" % folder)
        self.desktop.keys(dialog, "Return")

    def assert_waits_then_closes(self, process, console, status):
        """The window stays with the line that says a key closes it, as the
        last thing shown, until a key; then it closes with `status`."""
        rows = self.wait_console_text(PRESS_TO_CLOSE)
        self.assertEqual([row.rstrip() for row in rows if row.strip()][-1], PRESS_TO_CLOSE)
        self.assertIsNone(process.poll())
        self.assertEqual(self.desktop.window(PROGRAM), console)
        self.desktop.keys(console, "space")
        self.assertEqual(process.wait(timeout=3 * TIME_LIMIT), status)
        self.desktop.wait_no_window(PROGRAM)

    def test_double_clicked_outside_the_game_folder_it_asks_for_the_folder_until_it_is_the_game_s(self):
        process, console = self.double_click()
        # A folder that tells nothing of the game: why, and the dialog again.
        self.choose_in_dialog(r"C:\users")
        refusal = "'C:\\users' is not the game's folder: it holds none of SAVE1 to SAVE4."
        message = self.desktop.wait_window(MESSAGE)
        # The message box's text, one line a line.
        self.assertIn(refusal + "\n\nChoose the game's folder, the one that holds SAVE1 to SAVE4.",
                      "\n".join(self.desktop.window_texts(MESSAGE)))
        self.wait_console_text("tamberlyx: " + refusal)
        self.desktop.keys(message, "Return")
        # A save folder: the game's folder above it is offered, and Yes (the default) opens it.
        self.choose_in_dialog(OWN_GAME + r"\SAVE1")
        refusal = ("'%s\\SAVE1' is a save folder; the game's folder is the one above it: '%s'."
                   % (OWN_GAME, OWN_GAME))
        message = self.desktop.wait_window(MESSAGE)
        self.assertIn(refusal + "\n\nOpen the game's folder %s instead?" % OWN_GAME,
                      "\n".join(self.desktop.window_texts(MESSAGE)))
        self.desktop.keys(message, "Return")
        rows = self.wait_console(lambda rows: rows[23].rstrip() == ABOUT_END, "the about screen")
        self.assertEqual(rows[0].rstrip(), "Tamberlyx")
        self.desktop.keys(console, "x")
        rows = self.wait_console(lambda rows: rows[8].rstrip() == MENU_PROMPT, "the position menu")
        self.assertEqual(rows[3].rstrip(), " 1 - Borvald beside the quiet millpond")
        self.desktop.keys(console, "q")
        rows = self.wait_console_text(PRESS_TO_CLOSE)
        # The folder chosen is named once the program has ended, as one found by itself is.
        self.assertIn("Thank you for using Tamberlyx.\nDropping back to DOS...\n"
                      "tamberlyx: the game's folder was '%s'.\n\n%s" % (OWN_GAME, PRESS_TO_CLOSE), rows_text(rows))
        self.assert_waits_then_closes(process, console, 0)
        # Remembered: the next double-click opens it without asking.
        process = self.desktop.start("start", "/wait", "/d", UNPACKED, PROGRAM)
        console = self.desktop.wait_window(OWN_GAME)
        self.wait_console(lambda rows: rows[23].rstrip() == ABOUT_END, "the about screen")
        self.assertNotIn(DIALOG, self.desktop.window_titles().values())
        self.desktop.keys(console, "ctrl+c")
        self.assert_waits_then_closes(process, console, STOPPED_STATUS)

    def test_a_console_of_its_own_waits_for_a_key_after_every_way_of_ending(self):
        save_folder = ("tamberlyx: '%s\\SAVE2' is a save folder; the game's folder is the one above it: '%s'."
                       % (DROPPED_GAME, DROPPED_GAME))
        cases = [
            # The folder dialog first, while no game folder has been used on this desktop.
            ("Cancel in the folder dialog", [], "Escape", CANCELLED, 1),
            ("--version", ["--version"], None, "Report problems at:", 0),
            ("a bad option", ["--bogus"], None, "tamberlyx: unknown option '--bogus'.", 2),
            ("a save folder dropped on it, the game's folder declined", [DROPPED_GAME + r"\SAVE2"], "No",
             save_folder + " " + CANCELLED, 1),
            ("Ctrl+C at the about screen", [DROPPED_GAME], "ctrl+c", ABOUT_END, STOPPED_STATUS),
        ]
        for label, arguments, keys, shown, status in cases:
            with self.subTest(label):
                process, console = self.double_click(*arguments)
                if keys == "Escape":
                    self.desktop.keys(self.desktop.wait_window(DIALOG), keys)
                elif keys == "No":
                    # The game's folder is offered: No, then Cancel in the dialog that opens there.
                    self.desktop.keys(self.desktop.wait_window(MESSAGE), "n")
                    self.desktop.keys(self.desktop.wait_window(DIALOG), "Escape")
                elif keys:
                    self.wait_console(lambda rows: rows[23].rstrip() == ABOUT_END, "the about screen")
                    self.desktop.keys(console, keys)
                rows = self.wait_console_text(PRESS_TO_CLOSE)
                self.assertIn(shown, flowing(rows))
                self.assert_waits_then_closes(process, console, status)

    def test_a_folder_with_blanks_dropped_on_the_program_opens_it(self):
        process, console = self.double_click(DROPPED_GAME)
        self.wait_console(lambda rows: rows[23].rstrip() == ABOUT_END, "the about screen")
        self.desktop.keys(console, "Return")
        rows = self.wait_console(lambda rows: rows[8].rstrip() == MENU_PROMPT, "the position menu")
        self.assertEqual(rows[3].rstrip(), " 1 - Borvald beside the quiet millpond")
        self.desktop.keys(console, "Escape")
        self.assert_waits_then_closes(process, console, 0)

    def test_without_a_console_nothing_is_asked_and_nothing_waits(self):
        # Its input and output are pipes: the screens could not run, so no
        # folder dialog opens on the desktop, and the refusal ends it at once.
        result = subprocess.run(["wine", PROGRAM], env=self.desktop.env, cwd=self.desktop.drive_c(*unix_part(UNPACKED)),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                timeout=6 * TIME_LIMIT)
        self.assertEqual(result.returncode, 1)
        said = result.stderr.decode().splitlines()
        self.assertEqual(said[0], "tamberlyx: No game folder was found in these places:")
        self.assertEqual(result.stdout, b"")
        self.assertNotIn(DIALOG, self.desktop.window_titles().values())

    def test_started_from_a_command_prompt_cancel_is_named_and_nothing_waits(self):
        script = self.desktop.drive_c(*unix_part(UNPACKED), "run.bat")
        status_file = self.desktop.drive_c(*unix_part(UNPACKED), "status.txt")
        with open(script, "w", newline="\r\n") as out:
            out.write("@echo off\ncd /d %s\ntamberlyx.exe\necho %%ERRORLEVEL%% > status.txt\npause\n" % UNPACKED)
        process = self.desktop.start("wineconsole", "cmd", "/c", UNPACKED + r"\run.bat")
        self.desktop.keys(self.desktop.wait_window(DIALOG), "Escape")
        # No key reaches the program after Cancel: it ends by itself.
        self.desktop.wait_for(lambda: os.path.exists(status_file) and os.path.getsize(status_file) > 0,
                              "the program to end")
        with open(status_file) as status:
            self.assertEqual(status.read().strip(), "1")
        rows = self.wait_console_text(CANCELLED, program="cmd.exe")
        self.assertNotIn("No game folder was found", flowing(rows))
        self.assertNotIn(PRESS_TO_CLOSE, flowing(rows))
        console = self.desktop.wait_for(lambda: next(
            (w for w, title in self.desktop.window_titles().items() if title.lower().endswith("cmd.exe")), None),
            "the Command Prompt's window")
        self.desktop.keys(console, "space")
        process.wait(timeout=3 * TIME_LIMIT)


if __name__ == "__main__":
    unittest.main()
