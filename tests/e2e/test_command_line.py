"""The built program's command line: the game folder as an argument, the
refusals before any screen, the version on the about screen."""
import os
import shlex
import shutil
import subprocess
import tempfile

from harness import BINARY, EditorTestCase, Pane


def run(*arguments, cwd=None, stdout=subprocess.PIPE):
    return subprocess.run([BINARY] + list(arguments), cwd=cwd, stdout=stdout,
                          stderr=subprocess.PIPE, text=True, stdin=subprocess.DEVNULL)


class CommandLineTest(EditorTestCase):
    def elsewhere(self):
        folder = tempfile.mkdtemp(prefix="tamberlyx-elsewhere-")
        self.addCleanup(shutil.rmtree, folder, True)
        return folder

    def test_gamedir_opens_the_editor_on_that_folder(self):
        pane = Pane(self.elsewhere(), binary="%s %s" % (BINARY, shlex.quote(self.game)))
        self.panes.append(pane)
        pane.wait_row(24, "Press a Key to Continue...")
        pane.keys("Space")
        pane.wait_row(9, "Choose position to edit [1..4] or [Q] to quit:")
        self.assertEqual(pane.row(4), " 1 - Borvald at the gates of the Abyss")

    def test_refusals_come_before_any_screen(self):
        empty = self.elsewhere()
        cases = [
            ("no save folder", [], empty, 1, "",
             "tamberlyx: %s is not the game's folder: it holds none of save1 ... save4\n"
             % os.path.realpath(empty)),
            ("missing GAMEDIR", ["nowhere"], empty, 1, "",
             "tamberlyx: cannot enter the folder 'nowhere': No such file or directory\n"),
            ("bad option", ["--bogus"], self.game, 2, "",
             "tamberlyx: unknown option '--bogus'\nTry 'tamberlyx --help' for more information.\n"),
        ]
        for label, arguments, cwd, status, out, err in cases:
            with self.subTest(label):
                result = run(*arguments, cwd=cwd)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (status, out, err))

    def test_help_and_version_that_cannot_be_written_fail(self):
        for option in ("--help", "--version"):
            with self.subTest(option):
                with open("/dev/full", "w") as full:
                    result = run(option, stdout=full)
                self.assertEqual((result.returncode, result.stderr),
                                 (1, "tamberlyx: write error: No space left on device\n"))
                written = run(option)
                self.assertEqual((written.returncode, written.stderr), (0, ""))

    def test_about_screen_shows_the_version(self):
        version = run("--version").stdout.split("\n")[0]
        self.assertRegex(version, r"^tamberlyx [0-9]+\.[0-9]+\.[0-9]+$")
        pane = self.start()
        pane.wait_row(24, "Press a Key to Continue...")
        self.assertEqual(pane.row(3), "Release %s of 22 December 2026" % version.split(" ")[1])


if __name__ == "__main__":
    import unittest
    unittest.main()
