"""The built program's command line: the game folder as an argument, the
refusals before any screen, the version on the about screen."""
import os
import shlex
import shutil
import subprocess
import tempfile

from harness import BINARY, NOBODY, EditorTestCase, Pane, program_for_another_user
from test_game_search import REFUSAL_PLACES


def run(*arguments, cwd=None, stdout=subprocess.PIPE, runner=(), env=None, program=None):
    return subprocess.run(list(runner) + [program or BINARY] + list(arguments), cwd=cwd, stdout=stdout,
                          stderr=subprocess.PIPE, text=True, stdin=subprocess.DEVNULL, env=env)


TRY_HELP = "Try 'tamberlyx --help' for more information.\n"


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
        self.assertEqual(pane.row(4), " 1 - Borvald beside the quiet millpond")

    def test_refusals_come_before_any_screen(self):
        top = os.path.realpath(self.elsewhere())
        for folder in ("empty", "GOG/UnderWorld/SAVE1", "GOG/UnderWorld/SAVE3", "GOG/Zork", "lone"):
            os.makedirs(os.path.join(top, folder))
        open(os.path.join(top, "lone", "PLAYER.DAT"), "wb").close()
        empty = os.path.join(top, "empty")
        game = os.path.join(top, "GOG", "UnderWorld")
        # Without a folder the program looks for the game in the user's home: one with no game in it.
        home = os.path.join(top, "home")
        os.makedirs(home)
        cases = [
            ("no save folder", [], empty, 1, "", "".join(line + "\n" for line in REFUSAL_PLACES)),
            ("missing GAMEDIR", ["nowhere"], empty, 1, "",
             "tamberlyx: cannot enter the folder 'nowhere': No such file or directory.\n"),
            ("bad option", ["--bogus"], self.game, 2, "",
             "tamberlyx: unknown option '--bogus'.\n" + TRY_HELP),
            ("-h", ["-h"], top, 0, run("--help").stdout, ""),
            ("-V", ["-V"], top, 0, run("--version").stdout, ""),
            ("a save folder", ["GOG/UnderWorld/SAVE3"], top, 1, "",
             "tamberlyx: '%s/SAVE3' is a save folder; the game's folder is the one above it: '%s'.\n"
             % (game, game)),
            ("the game folder one level down", ["GOG"], top, 1, "",
             "tamberlyx: '%s/GOG' is not the game's folder, but the folder '%s' in it is.\n" % (top, game)),
            ("a lone save folder", ["lone"], top, 1, "",
             "tamberlyx: '%s/lone' is not the game's folder: it holds none of SAVE1 to SAVE4.\n" % top),
            ("a name with a blank, unquoted", ["GOG", "Games/UnderWorld"], top, 2, "",
             "tamberlyx: one game folder only, but 'Games/UnderWorld' follows it.\n"
             "A folder name with blanks goes in quotes:\n  tamberlyx 'GOG Games/UnderWorld'\n" + TRY_HELP),
            ("a name too long for the system", ["n" * 4000], top, 1, "",
             "tamberlyx: cannot enter the folder '%s': File name too long.\n" % ("n" * 4000)),
        ]
        env = dict(os.environ, HOME=home)
        for name in ("XDG_DATA_HOME", "WINEPREFIX"):
            env.pop(name, None)
        for label, arguments, cwd, status, out, err in cases:
            with self.subTest(label):
                result = run(*arguments, cwd=cwd, env=env)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (status, out, err))

    def test_a_folder_that_cannot_be_listed_or_entered_says_why(self):
        top = os.path.realpath(self.elsewhere())
        game = os.path.join(top, "uw")
        os.makedirs(os.path.join(game, "SAVE1"))
        os.chmod(top, 0o755)
        os.chmod(game, 0o711)
        program = program_for_another_user(self)
        result = run(game, runner=NOBODY, program=program)
        self.assertEqual((result.returncode, result.stderr),
                         (1, "tamberlyx: cannot list the folder '%s': Permission denied.\n" % game))
        os.chmod(game, 0o700)
        result = run(game, runner=NOBODY, program=program)
        self.assertEqual((result.returncode, result.stderr),
                         (1, "tamberlyx: cannot enter the folder '%s': Permission denied.\n" % game))
        # Once it can be listed, the folder is taken and the screens are next.
        os.chmod(game, 0o755)
        self.assertEqual(run(game, runner=NOBODY, program=program).stderr,
                         "tamberlyx: standard input and output must be a terminal.\n")

    def test_names_reach_the_terminal_escaped_and_a_shell_reads_them_back(self):
        top = os.path.realpath(self.elsewhere())
        hostile = b"game \x1b[2J\x1b]0;owned\x07\nline \xff\xc2\x9b it's"
        os.mkdir(os.path.join(top.encode(), hostile))
        cases = [
            ("GAMEDIR", [hostile], "tamberlyx: ", " is not the game's folder: it holds none of SAVE1 to SAVE4.\n",
             os.path.join(top.encode(), hostile)),
            ("a bad option", [b"--" + hostile], "tamberlyx: unknown option ", ".\n" + TRY_HELP, b"--" + hostile),
            ("a missing folder", [hostile + b"x"], "tamberlyx: cannot enter the folder ",
             ": No such file or directory.\n", hostile + b"x"),
        ]
        for label, arguments, before, after, name in cases:
            with self.subTest(label):
                result = subprocess.run([BINARY.encode()] + arguments, cwd=top, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                err = result.stderr.decode("ascii")
                self.assertTrue(all(32 <= ord(c) < 127 for c in err.rstrip("\n").replace("\n", "")), err)
                self.assertTrue(err.startswith(before) and err.endswith(after), err)
                quoted = err[len(before):len(err) - len(after)]
                said = subprocess.run(["bash", "-c", "printf %s " + quoted], stdout=subprocess.PIPE)
                self.assertEqual(said.stdout, name)

    def test_help_and_version_that_cannot_be_written_fail(self):
        for option in ("--help", "--version"):
            with self.subTest(option):
                with open("/dev/full", "w") as full:
                    result = run(option, stdout=full)
                self.assertEqual((result.returncode, result.stderr),
                                 (1, "tamberlyx: write error: No space left on device.\n"))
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
