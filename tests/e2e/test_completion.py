"""The bash completion, sourced into a real bash and asked as bash asks it:
COMP_WORDS and COMP_CWORD set, the function called, COMPREPLY read."""
import os
import subprocess

from harness import BINARY, EditorTestCase

COMPLETION = os.path.join(os.path.dirname(__file__), "..", "..", "packaging", "tamberlyx.bash-completion")


class CompletionTest(EditorTestCase):
    def complete(self, *words, cwd=None, home=None):
        script = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _tamberlyx; '
                  'printf "%s\\n" "${COMPREPLY[@]}"')
        env = dict(os.environ, HOME=home) if home else None
        result = subprocess.run(["bash", "-c", script, "bash", COMPLETION] + list(words), cwd=cwd or self.game,
                                env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=True)
        return sorted(line for line in result.stdout.split("\n") if line)

    def test_each_place_on_the_line_completes_what_it_takes(self):
        subprocess.run([BINARY, "set", "1", "A=30"], cwd=self.game, check=True, stdout=subprocess.DEVNULL)
        when = os.listdir(os.path.join(self.state, "tamberlyx", os.listdir(os.path.join(self.state, "tamberlyx"))[0],
                                       "save1"))[0].split("-")[0]
        cases = [
            ("commands and folders", ["tamberlyx", ""], ["SAVE1", "SAVE2", "SAVE3", "SAVE4", "history", "restore",
                                                          "set", "show"]),
            ("options before a command", ["tamberlyx", "--"], ["--help", "--version"]),
            ("folders after -C", ["tamberlyx", "-C", "SAVE"], ["SAVE1", "SAVE2", "SAVE3", "SAVE4"]),
            ("a command after -C", ["tamberlyx", "-C", ".", "hi"], ["history"]),
            ("positions to show", ["tamberlyx", "show", "1", ""], ["1", "2", "3", "4"]),
            ("options of show", ["tamberlyx", "show", "--"], ["--csv", "--json", "--key", "--known"]),
            ("options of set", ["tamberlyx", "set", "--d"], ["--dry-run"]),
            ("the position of set", ["tamberlyx", "set", ""], ["1", "2", "3", "4"]),
            ("names after it", ["tamberlyx", "set", "2", "S"], ["S=", "Search=", "Sneak=", "Strength=", "Swimming=",
                                                                 "Sword="]),
            ("groups", ["tamberlyx", "set", "2", "A=3", "a"], ["all="]),
            ("one attribute to --known", ["tamberlyx", "show", "--known", "A"],
             ["A=", "Acrobat=", "Appraise=", "Attack=", "Axe="]),
            ("the kept copies to restore", [BINARY, "restore", "1", ""], [when]),
            ("no third operand to restore", [BINARY, "restore", "1", when, ""], []),
        ]
        for label, words, expected in cases:
            with self.subTest(label):
                self.assertEqual(self.complete(*words), expected)

    def test_the_kept_copies_of_a_game_named_by_minus_c_as_typed(self):
        # Bash hands the completion the words as typed, a ~ or quotes included.
        subprocess.run([BINARY, "set", "1", "A=30"], cwd=self.game, check=True, stdout=subprocess.DEVNULL)
        history = subprocess.run([BINARY, "history", "1"], cwd=self.game, check=True, stdout=subprocess.PIPE,
                                 text=True).stdout
        when = history.split("\n")[1].split()[0]
        parent, name = os.path.split(self.game)
        cases = [
            ("the folder's path", ["-C", self.game, "restore", "1", ""]),
            ("in the home", ["-C", "~/" + name, "restore", "1", ""]),
            ("the home's variable in double quotes", ["-C", '"$HOME/%s"' % name, "restore", "1", ""]),
            ("in single quotes", ["-C", "'%s'" % self.game, "restore", "1", ""]),
            ("after the command", ["restore", "-C", "~/" + name, "1", ""]),
            ("each -C from the one before", ["-C", "~", "-C", name, "restore", "1", ""]),
            ("a beginning of the time", ["-C", "~/" + name, "restore", "1", when[:8]]),
        ]
        for label, words, in cases:
            with self.subTest(label):
                self.assertEqual(self.complete(BINARY, *words, cwd="/", home=parent), [when])
        with self.subTest("a folder that is not the game's"):
            self.assertEqual(self.complete(BINARY, "-C", "~", "restore", "1", "", cwd="/", home=parent), [])


if __name__ == "__main__":
    import unittest
    unittest.main()
