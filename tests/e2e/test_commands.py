"""The commands without the screens, run as a player runs them: the built
binary on a real game folder, its output read as a script would read it
(Python's json and csv), the history in a state folder of the test's own."""
import csv
import io
import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import (ATTRIBUTE_OFFSET, BINARY, MENU_PROMPT, NOBODY, TIME_LIMIT, EditorTestCase, Pane,
                     program_for_another_user, reach_save_question)

NAMES = ["Strength", "Dexterity", "Intelligence", "Attack", "Defense", "Unarmed", "Sword", "Axe", "Mace",
         "Missile", "Mana", "Lore", "Casting", "Traps", "Search", "Tracking", "Sneak", "Repair", "Charm",
         "Picklock", "Acrobat", "Appraise", "Swimming"]
TRY_HELP = "Try 'tamberlyx --help' for more information.\n"
NOT_READABLE = "PLAYER.DAT does not exist or is corrupted for this save position."
CHANGED = "PLAYER.DAT has changed since it was loaded.  Nothing was saved."


def values_of(image, key=None):
    """The 23 values of a player.dat image, decoded here from the layout: the
    byte at 31 + i, masked by (key + 3 * offset) mod 256; the key is byte 0
    unless given."""
    key = image[0] if key is None else key
    return [image[ATTRIBUTE_OFFSET + i] ^ ((key + 3 * (ATTRIBUTE_OFFSET + i)) & 0xFF) for i in range(23)]


def changes(before, after):
    return "".join("%s %d -> %d\n" % (NAMES[i], before[i], after[i]) for i in range(23) if before[i] != after[i])


def snapshot(folder):
    """Every file under `folder` with its bytes, and every folder."""
    found = {}
    for parent, folders, files in os.walk(folder):
        for name in folders:
            found[os.path.relpath(os.path.join(parent, name), folder) + "/"] = None
        for name in files:
            path = os.path.join(parent, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


class CommandsTest(EditorTestCase):
    def tamberlyx(self, *arguments, cwd=None, env=None, runner=(), stdout=subprocess.PIPE, program=None):
        result = subprocess.run(list(runner) + [program or BINARY] + list(arguments), cwd=cwd or self.game,
                                env=dict(os.environ, **(env or {})), stdout=stdout, stderr=subprocess.PIPE,
                                stdin=subprocess.DEVNULL, timeout=6 * TIME_LIMIT)
        out = result.stdout.decode("utf-8") if result.stdout is not None else ""
        return result.returncode, out, result.stderr.decode("utf-8")

    @staticmethod
    def read_text(path):
        try:
            with open(path) as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def player(self, position, name="PLAYER.DAT"):
        return self.game_file("SAVE%d" % position, name)

    def history_files(self, position):
        """The kept copies of `position`, oldest first, as paths."""
        folders = os.listdir(os.path.join(self.state, "tamberlyx"))
        self.assertEqual(len(folders), 1, folders)
        folder = os.path.join(self.state, "tamberlyx", folders[0], "save%d" % position)
        return [os.path.join(folder, name) for name in sorted(os.listdir(folder))]

    def test_arguments_each_with_its_status_output_and_message(self):
        warrior = values_of(self.player(1))
        dry_skills = warrior[:3] + [30] * 20
        dry_skills[6] = 40
        cases = [
            # label, arguments, status, stdout, stderr
            ("set: a value at 0 and one at 255", ["set", "1", "A=0", "W=255", "--dry-run"], 0,
             "Strength 22 -> 0\nSwimming 12 -> 255\n", ""),
            ("set: letters and names in any case", ["set", "1", "a=23", "DEXTERITY=19", "mAnA=21", "--dry-run"], 0,
             "Strength 22 -> 23\nDexterity 18 -> 19\nMana 20 -> 21\n", ""),
            ("set: skills, one of them on its own", ["set", "1", "skills=30", "Sword=40", "--dry-run"], 0,
             changes(warrior, dry_skills), ""),
            ("set: all", ["set", "1", "all=7", "--dry-run"], 0, changes(warrior, [7] * 23), ""),
            ("set: the values already so", ["set", "1", "A=22"], 0, "",
             "tamberlyx: position 1: the values are already so; nothing to save.\n"),
            ("set: 256", ["set", "1", "A=256"], 2, "",
             "tamberlyx: 'A=256': the value must be from 0 to 255, inclusive.\n" + TRY_HELP),
            ("set: -1", ["set", "1", "Strength=-1"], 2, "",
             "tamberlyx: 'Strength=-1': the value must be from 0 to 255, inclusive.\n" + TRY_HELP),
            ("set: 3a", ["set", "1", "a=3a"], 2, "",
             "tamberlyx: 'a=3a': the value must be from 0 to 255, inclusive.\n" + TRY_HELP),
            ("set: no value", ["set", "1", "A="], 2, "",
             "tamberlyx: 'A=': the value must be from 0 to 255, inclusive.\n" + TRY_HELP),
            ("set: no equals sign", ["set", "1", "Strength"], 2, "",
             "tamberlyx: 'Strength' is not NAME=VALUE.\n" + TRY_HELP),
            ("set: an unknown name", ["set", "1", "Strenght=5"], 2, "",
             "tamberlyx: 'Strenght' names no attribute: give a letter A to W, a name (Strength, Dexterity, "
             "Intelligence, Attack ... Swimming), skills (Attack to Swimming) or all.\nDid you mean Strength?\n"
             + TRY_HELP),
            ("set: a letter past W", ["set", "1", "x=5"], 2, "",
             "tamberlyx: 'x' names no attribute: give a letter A to W, a name (Strength, Dexterity, "
             "Intelligence, Attack ... Swimming), skills (Attack to Swimming) or all.\n" + TRY_HELP),
            ("set: a name with control bytes is shown escaped", ["set", "1", "\x1b[2J=5"], 2, "",
             "tamberlyx: ''$'\\033''[2J' names no attribute: give a letter A to W, a name (Strength, Dexterity, "
             "Intelligence, Attack ... Swimming), skills (Attack to Swimming) or all.\n" + TRY_HELP),
            ("set: a name repeated", ["set", "1", "A=5", "strength=6"], 2, "",
             "tamberlyx: Strength is given twice.\n" + TRY_HELP),
            ("set: two groups at once", ["set", "1", "all=5", "skills=6"], 2, "",
             "tamberlyx: Attack is given twice.\n" + TRY_HELP),
            ("set: one bad pair after good ones", ["set", "1", "A=5", "B=300"], 2, "",
             "tamberlyx: 'B=300': the value must be from 0 to 255, inclusive.\n" + TRY_HELP),
            ("set: no pair", ["set", "1"], 2, "",
             "tamberlyx: set needs a position (1 to 4) and at least one NAME=VALUE.\n" + TRY_HELP),
            ("set: position 5", ["set", "5", "A=1"], 2, "",
             "tamberlyx: '5' is no position: the positions are 1, 2, 3 and 4.\n" + TRY_HELP),
            ("set: an option of show", ["set", "1", "A=5", "--json"], 2, "",
             "tamberlyx: unknown option '--json' for set.\n" + TRY_HELP),
            ("set: a position not in use", ["set", "4", "A=5"], 1, "",
             "tamberlyx: position 4: Save Position 4 is not in use.\n"),
            ("set: a short PLAYER.DAT", ["set", "3", "A=5"], 1, "", "tamberlyx: position 3: %s\n" % NOT_READABLE),
            ("show: --json and --csv", ["show", "--json", "--csv"], 2, "",
             "tamberlyx: --json and --csv cannot be used together.\n" + TRY_HELP),
            ("show: --key and --known", ["show", "--key", "5", "--known", "A=1"], 2, "",
             "tamberlyx: --known and --key decide the key once.\n" + TRY_HELP),
            ("show: --key 256", ["show", "--key=256"], 2, "",
             "tamberlyx: --key '256': the key must be from 0 to 255, inclusive.\n" + TRY_HELP),
            ("show: --known with a group", ["show", "--known", "skills=3"], 2, "",
             "tamberlyx: --known names one attribute, not 'skills'.\n" + TRY_HELP),
            ("show: -C without its folder", ["show", "-C"], 2, "",
             "tamberlyx: the option -C needs a value.\n" + TRY_HELP),
            ("show: a position not in use, by number", ["show", "4"], 1, "",
             "tamberlyx: position 4: Save Position 4 is not in use.\n"),
            ("restore: no position", ["restore"], 2, "",
             "tamberlyx: restore needs a position (1 to 4) and, to go back to a kept copy, its time.\n" + TRY_HELP),
            ("restore: too many", ["restore", "1", "a", "b"], 2, "",
             "tamberlyx: restore needs a position (1 to 4) and, to go back to a kept copy, its time.\n" + TRY_HELP),
            ("restore: no PLAYER.OLD", ["restore", "1"], 1, "",
             "tamberlyx: position 1: PLAYER.OLD does not exist, cannot be read or is too short to hold a "
             "character.  Nothing was restored.\n"),
            ("restore: a time with no kept copy", ["restore", "1", "2001"], 1, "",
             "tamberlyx: position 1: no kept copy is from '2001' ('tamberlyx history 1' lists them).\n"),
            ("show: a folder where a position goes", ["show", "SAVE1"], 2, "",
             "tamberlyx: 'SAVE1' is no position: the positions are 1, 2, 3 and 4; a game folder is given as "
             "-C GAMEDIR.\n" + TRY_HELP),
            ("history: position 0", ["history", "0"], 2, "",
             "tamberlyx: '0' is no position: the positions are 1, 2, 3 and 4.\n" + TRY_HELP),
            ("an unknown command is a folder name", ["shwo"], 1, "",
             "tamberlyx: cannot enter the folder 'shwo': No such file or directory.\nDid you mean show?\n"),
            ("an unknown command and a position", ["shwo", "1"], 2, "",
             "tamberlyx: one game folder only, but '1' follows it.\n"
             "A folder name with blanks goes in quotes:\n  tamberlyx 'shwo 1'\n" + TRY_HELP),
            ("a command after -- is a folder name", ["--", "show"], 1, "",
             "tamberlyx: cannot enter the folder 'show': No such file or directory.\n"),
            ("-C a folder that is not there", ["-C", "nowhere", "show"], 1, "",
             "tamberlyx: cannot enter the folder 'nowhere': No such file or directory.\n"),
        ]
        before = snapshot(self.game)
        for label, arguments, status, out, err in cases:
            with self.subTest(label):
                self.assertEqual(self.tamberlyx(*arguments), (status, out, err))
                self.assertEqual(snapshot(self.game), before)
                self.assertEqual(os.listdir(self.state), [])

    def test_set_then_show_reads_back_what_was_set(self):
        former = self.player(1)
        self.assertEqual(self.tamberlyx("set", "1", "skills=30", "A=25"),
                         (0, changes(values_of(former), [25, 18, 14] + [30] * 20), ""))
        saved = self.player(1)
        self.assertEqual(values_of(saved), [25, 18, 14] + [30] * 20)
        self.assertEqual(self.player(1, "PLAYER.OLD"), former)
        # Only the attribute bytes changed; byte 0 and the rest are the former file's.
        self.assertEqual([i for i in range(len(former)) if saved[i] != former[i]],
                         [i for i in range(31, 54) if i not in (32, 33)])
        status, out, _ = self.tamberlyx("show", "1")
        self.assertEqual(status, 0)
        self.assertEqual(out.split("\n")[:4], ["Position 1: Borvald beside the quiet millpond", "Key: 90",
                                               "A. Strength         25                 M. Casting           30",
                                               "B. Dexterity        18                 N. Traps             30"])
        self.assertEqual(len(self.history_files(1)), 1)

    def test_show_json_holds_the_values_of_an_independent_decode(self):
        status, out, err = self.tamberlyx("show", "--json")
        self.assertEqual((status, err), (0, ""))
        listing = json.loads(out)
        self.assertEqual([entry["position"] for entry in listing], [1, 2, 3, 4])
        for entry, (in_use, readable) in zip(listing, [(True, True), (True, True), (True, False), (False, False)]):
            with self.subTest(position=entry["position"]):
                self.assertEqual((entry["in_use"], entry["readable"]), (in_use, readable))
                if not readable:
                    self.assertEqual((entry["key"], entry["attributes"]), (None, []))
                    continue
                image = self.player(entry["position"])
                self.assertEqual(entry["key"], image[0])
                self.assertEqual(entry["attributes"],
                                 [{"letter": chr(65 + i), "name": NAMES[i], "value": v}
                                  for i, v in enumerate(values_of(image))])
        self.assertEqual(listing[0]["description"], "Borvald beside the quiet millpond")
        self.assertIsNone(listing[3]["description"])
        # The calibration of the screens: Mira's Strength is 24.
        status, out, _ = self.tamberlyx("show", "2", "--json", "--known", "Strength=24")
        mira = json.loads(out)[0]
        self.assertEqual(status, 0)
        self.assertEqual(mira["attributes"][0]["value"], 24)
        self.assertEqual([a["value"] for a in mira["attributes"]], values_of(self.player(2), mira["key"]))

    def test_show_json_gives_a_description_in_code_page_437_as_utf8(self):
        with open(os.path.join(self.game, "SAVE1", "DESC"), "wb") as f:
            f.write(b'Fl\x81gel "\\" \x01\x1b[31m')
        description = json.loads(self.tamberlyx("show", "1", "--json")[1])[0]["description"]
        self.assertEqual(description, 'Fl\u00fcgel "\\" \u263a\u2190[31m')
        table = self.tamberlyx("show", "1")[1]
        self.assertNotIn("\x1b", table)

    def test_glyphs_follow_the_locale(self):
        # A Latin-1 locale of the test's own, made as a user would.
        locales = tempfile.mkdtemp(prefix="tamberlyx-locales-")
        self.addCleanup(shutil.rmtree, locales, True)
        subprocess.run(["localedef", "-i", "en_US", "-f", "ISO-8859-1", os.path.join(locales, "en_US.ISO-8859-1")],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(os.path.join(self.game, "SAVE1", "DESC"), "wb") as f:
            f.write(b"Caf\x82 \x01\x1b[31m \xc9\xcd\xbb")
        glyphs = "Caf\u00e9 \u263a\u2190[31m \u2554\u2550\u2557"
        cases = [
            ("UTF-8", {"LC_ALL": "C.UTF-8"}, glyphs.encode("utf-8")),
            ("C", {"LC_ALL": "C"}, b"Cafe *<[31m +-+"),
            ("Latin-1", {"LC_ALL": "en_US.ISO-8859-1", "LOCPATH": locales}, b"Caf\xe9 *<[31m +-+"),
        ]
        self.assertEqual(self.tamberlyx("set", "1", "A=30")[0], 0)
        for label, env, description in cases:
            with self.subTest(label):
                environment = dict(os.environ, LANG="", LC_CTYPE="", **env)
                outputs = []
                for arguments in (["show", "1"], ["history", "1"], ["show", "1", "--json"]):
                    result = subprocess.run([BINARY] + arguments, cwd=self.game, env=environment,
                                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                            timeout=6 * TIME_LIMIT)
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    outputs.append(result.stdout)
                table, history, listing = outputs
                self.assertEqual(table.split(b"\n")[0], b"Position 1: " + description)
                self.assertEqual(history.split(b"\n")[0], b"Position 1: " + description)
                self.assertEqual(json.loads(listing)[0]["description"], glyphs)
                if label != "UTF-8":
                    # No byte an 8-bit terminal reads as a C1 control, and JSON in ASCII.
                    for output in outputs:
                        self.assertFalse(any(0x80 <= byte < 0xA0 for byte in output), output)
                    self.assertTrue(all(byte < 0x80 for byte in listing), listing)

    def test_show_csv_reads_as_rows_of_an_independent_decode(self):
        status, out, err = self.tamberlyx("show", "--csv")
        self.assertEqual((status, err), (0, ""))
        self.assertIn("\r\n", out)
        rows = list(csv.reader(io.StringIO(out, newline="")))
        self.assertEqual(rows[0], ["position", "letter", "name", "value"])
        expected = [[str(p), chr(65 + i), NAMES[i], str(v)]
                    for p in (1, 2) for i, v in enumerate(values_of(self.player(p)))]
        self.assertEqual(rows[1:], expected)

    def test_restore_twice_is_the_identity(self):
        self.assertEqual(self.tamberlyx("set", "1", "Strength=30")[0], 0)
        dat, old = self.player(1), self.player(1, "PLAYER.OLD")
        self.assertEqual(self.tamberlyx("restore", "1"), (0, "Strength 30 -> 22\n", ""))
        self.assertEqual((self.player(1), self.player(1, "PLAYER.OLD")), (old, dat))
        self.assertEqual(self.tamberlyx("restore", "1"), (0, "Strength 22 -> 30\n", ""))
        self.assertEqual((self.player(1), self.player(1, "PLAYER.OLD")), (dat, old))
        self.assertEqual(sorted(os.listdir(os.path.join(self.game, "SAVE1"))), ["DESC", "PLAYER.DAT", "PLAYER.OLD"])
        # Every restore is a save: the history holds the file each one replaced.
        kept = []
        for path in self.history_files(1):
            with open(path, "rb") as f:
                kept.append(f.read())
        self.assertEqual(kept, [old, dat, old])

    def test_history_lists_each_save_and_restore_goes_back_to_one(self):
        original = self.player(1)
        for value in ("30", "40"):
            self.assertEqual(self.tamberlyx("set", "1", "A=" + value)[0], 0)
        status, out, err = self.tamberlyx("history", "1")
        self.assertEqual((status, err), (0, ""))
        lines = out.split("\n")
        self.assertEqual(lines[0], "Position 1: Borvald beside the quiet millpond")
        # A kept copy's name is its stamp, its place in the order kept and its size.
        stamps = [os.path.basename(path).split("-")[0] for path in reversed(self.history_files(1))]
        self.assertEqual(lines[1:], ["  %s  311 bytes  Strength 30 (now 40)" % stamps[0],
                                     "  %s  311 bytes  Strength 22 (now 40)" % stamps[1], ""])
        self.assertEqual(self.tamberlyx("restore", "1", stamps[1] + ".dat"), (0, "Strength 40 -> 22\n", ""))
        self.assertEqual(self.player(1), original)
        # The restore kept what it replaced too, as the newest copy.
        self.assertEqual(len(self.history_files(1)), 3)

    def test_the_history_holds_only_this_games_whole_copies_and_follows_no_link(self):
        """A table of what a hostile or broken state folder holds, and what
        `restore` (or `set`) makes of it: nothing read or written through a
        link, no copy of another size or of another game."""
        folder = os.path.join(self.game, "SAVE1")
        original = {name: self.player(1, name) for name in os.listdir(folder) if name != "DESC"}
        secret = os.path.join(self.state, "secret")
        elsewhere = tempfile.mkdtemp(prefix="tamberlyx-elsewhere-")
        self.addCleanup(shutil.rmtree, elsewhere, True)

        def relink(path, target):
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.remove(path)
            os.symlink(target, path)

        def cut_short(path):
            with open(path, "r+b") as f:
                f.truncate(120)

        def another_game(history):
            with open(os.path.join(history, "game-folder"), "w") as f:
                f.write("/some/other/game\n")

        # (label, what is planted, the command, the message it gives)
        rows = [
            ("a kept copy that is a link", lambda kept: relink(kept, secret), "kept", "is a link to another file"),
            ("a kept copy cut short", cut_short, "kept", "is 120 bytes and it was kept at 311"),
            ("PLAYER.OLD a link", lambda kept: relink(os.path.join(folder, "PLAYER.OLD"), secret), "old",
             "is a link to another file"),
            ("the position's history folder a link", lambda kept: relink(os.path.dirname(kept), elsewhere), "kept",
             "no kept copy is from"),
            ("the game's history folder another game's",
             lambda kept: another_game(os.path.dirname(os.path.dirname(kept))), "kept", "no kept copy is from"),
            ("the game's history folder a link",
             lambda kept: relink(os.path.dirname(os.path.dirname(kept)), elsewhere), "set",
             "could not keep the replaced PLAYER.DAT"),
        ]
        for label, plant, command, message in rows:
            with self.subTest(label):
                shutil.rmtree(os.path.join(self.state, "tamberlyx"), True)
                for name in os.listdir(folder):
                    if name != "DESC":
                        os.remove(os.path.join(folder, name))
                for name, data in original.items():
                    with open(os.path.join(folder, name), "wb") as f:
                        f.write(data)
                with open(secret, "wb") as f:
                    f.write(original["PLAYER.DAT"])
                os.chmod(secret, 0o600)
                self.assertEqual(self.tamberlyx("set", "1", "A=30")[0], 0)
                (kept,) = self.history_files(1)
                before = self.player(1)
                plant(kept)
                arguments = {"kept": ("restore", "1", os.path.basename(kept)), "old": ("restore", "1"),
                             "set": ("set", "1", "A=33")}[command]
                status, _, err = self.tamberlyx(*arguments)
                self.assertIn(message, err)
                self.assertEqual(os.listdir(elsewhere), [])
                if command == "set":
                    # The save stands; only its history could not be kept.
                    self.assertEqual(status, 0)
                else:
                    self.assertEqual(status, 1)
                    self.assertEqual(self.player(1), before)

    def test_root_in_a_users_home_keeps_that_users_history(self):
        """Run as root with a user's HOME (su without -, sudo -E) or by sudo,
        the history is the user's: in their home, their folders and files."""
        if os.geteuid() != 0:
            self.skipTest("needs root")
        for label, env in (("HOME owned by the user", {}), ("sudo naming the user", {"SUDO_UID": "65534",
                                                                                       "SUDO_GID": "65534"})):
            with self.subTest(label):
                home = tempfile.mkdtemp(prefix="tamberlyx-home-")
                self.addCleanup(shutil.rmtree, home, True)
                os.chown(home, 65534, 65534)
                environment = dict(env, HOME=home)
                environment["XDG_STATE_HOME"] = ""
                if env:
                    # sudo's HOME is root's; the user's home comes from the password file.
                    environment["HOME"] = "/root"
                    home = os.path.expanduser("~nobody")
                    if not home.startswith("/") or not os.path.isdir(home) or os.stat(home).st_uid != 65534:
                        continue
                status, _, err = self.tamberlyx("set", "1", "A=3%d" % len(env), env=environment)
                self.assertEqual((status, err), (0, ""))
                state = os.path.join(home, ".local", "state", "tamberlyx")
                made = [state] + [os.path.join(folder, name) for folder, names, files in os.walk(state)
                                  for name in names + files]
                self.assertGreater(len(made), 3)
                for path in [os.path.join(home, ".local"), os.path.join(home, ".local", "state")] + made:
                    self.assertEqual((os.lstat(path).st_uid, os.lstat(path).st_gid), (65534, 65534), path)

    def test_a_save_by_the_screens_appears_in_history_and_restores(self):
        original = self.player(1)
        pane = self.start_at_menu()
        reach_save_question(pane)
        pane.keys("y")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)
        self.assertEqual(values_of(self.player(1))[0], 30)
        (kept,) = self.history_files(1)
        when = os.path.basename(kept).split("-")[0]
        self.assertEqual(self.tamberlyx("history", "1")[1],
                         "Position 1: Borvald beside the quiet millpond\n  %s  311 bytes  Strength 22 (now 30)\n" % when)
        # A day's part of the time is enough when it names one copy.
        self.assertEqual(self.tamberlyx("restore", "1", when[:8]), (0, "Strength 30 -> 22\n", ""))
        self.assertEqual(self.player(1), original)

    def test_a_folder_named_like_a_command(self):
        parent = tempfile.mkdtemp(prefix="tamberlyx-parent-")
        self.addCleanup(shutil.rmtree, parent, True)
        shutil.move(self.game, os.path.join(parent, "show"))
        self.game = os.path.join(parent, "show")
        self.assertEqual(self.tamberlyx("show", "1", cwd=parent)[0], 1)
        self.assertEqual(self.tamberlyx("-C", "show", "show", "1", cwd=parent)[0], 0)
        for spelling in ("./show", "-- show"):
            with self.subTest(spelling):
                pane = Pane(parent, binary="%s %s" % (BINARY, spelling))
                self.panes.append(pane)
                pane.wait_row(24, "Press a Key to Continue...")
                pane.keys("Space")
                pane.wait_row(4, " 1 - Borvald beside the quiet millpond")

    def test_output_that_cannot_be_written_is_an_error_and_set_then_saves_nothing(self):
        before = self.player(1)
        for arguments in (["show"], ["show", "--json"], ["history"], ["set", "1", "A=30"]):
            with self.subTest(arguments):
                with open("/dev/full", "w") as full:
                    status, _, err = self.tamberlyx(*arguments, stdout=full)
                self.assertEqual((status, err), (1, "tamberlyx: write error: No space left on device.\n"))
        self.assertEqual(self.player(1), before)
        self.assertFalse(os.path.exists(os.path.join(self.game, "SAVE1", "PLAYER.OLD")))

    def test_a_history_that_cannot_be_written_never_fails_the_save(self):
        # A file where the history's folder would go: the history cannot be made there.
        blocked = os.path.join(self.state, "tamberlyx")
        with open(blocked, "w") as f:
            f.write("not a folder")
        status, out, err = self.tamberlyx("set", "1", "A=30")
        self.assertEqual((status, out), (0, "Strength 22 -> 30\n"))
        self.assertRegex(err, r"^tamberlyx: position 1: saved, but the history '%s/[^']+' could not keep the "
                              r"replaced PLAYER.DAT: Not a directory\.\n$" % blocked)
        self.assertEqual(values_of(self.player(1))[0], 30)
        # The screens say nothing of it: the menu follows the save at once.
        pane = self.start_at_menu()
        reach_save_question(pane, value="40")
        pane.keys("y")
        pane.wait_row(9, MENU_PROMPT)
        self.assertEqual(values_of(self.player(1))[0], 40)

    @unittest.skipUnless(shutil.which("setpriv") and os.geteuid() == 0, "needs root and setpriv")
    def test_a_history_folder_the_user_may_not_write(self):
        for parent, _, names in os.walk(self.game):
            for name in [""] + names:
                os.chown(os.path.join(parent, name), 65534, 65534)
        os.chmod(self.state, 0o555)
        status, out, err = self.tamberlyx("set", "1", "A=30", runner=NOBODY, program=program_for_another_user(self))
        self.assertEqual((status, out), (0, "Strength 22 -> 30\n"))
        self.assertTrue(err.endswith("could not keep the replaced PLAYER.DAT: Permission denied.\n"), err)
        self.assertEqual(values_of(self.player(1))[0], 30)

    def test_no_state_folder_at_all(self):
        env = {"XDG_STATE_HOME": "relative/is/ignored", "HOME": ""}
        status, _, err = self.tamberlyx("set", "1", "A=30", env=env)
        self.assertEqual(status, 0)
        self.assertTrue(err.endswith("the history (the environment names no folder for it) could not keep the "
                                     "replaced PLAYER.DAT: No such file or directory.\n"), err)
        self.assertEqual(self.tamberlyx("history", env=env),
                         (1, "", "tamberlyx: there is no history: the environment names no folder for it.\n"))

    @unittest.skipUnless(shutil.which("strace") and os.geteuid() == 0, "needs root and strace")
    def test_set_against_a_player_file_changed_between_its_read_and_its_save(self):
        # The second opening of PLAYER.DAT is the save's check; it is held
        # back while the game writes the file in place, as it does.
        path = os.path.join(self.game, "SAVE1", "PLAYER.DAT")
        records = tempfile.mkdtemp(prefix="tamberlyx-trace-")
        self.addCleanup(shutil.rmtree, records, True)
        trace = os.path.join(records, "trace")
        process = subprocess.Popen(
            ["strace", "-f", "-o", trace, "-P", "SAVE1/PLAYER.DAT", "-P", path, "-e", "trace=openat,close",
             "-e", "inject=openat:delay_enter=%d:when=2" % int(TIME_LIMIT * 300000), BINARY, "set", "1", "A=30"],
            cwd=self.game, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        deadline = time.monotonic() + TIME_LIMIT
        while time.monotonic() < deadline and "close(" not in self.read_text(trace):
            time.sleep(0.01)
        with open(path, "r+b") as f:
            f.seek(40)
            f.write(b"\x07")
            f.flush()
            os.fsync(f.fileno())
        game_wrote = self.player(1)
        out, err = process.communicate(timeout=6 * TIME_LIMIT)
        self.assertEqual(process.returncode, 1)
        self.assertEqual(out.decode(), "Strength 22 -> 30\n")
        self.assertTrue(err.decode().endswith("tamberlyx: position 1: %s\ntamberlyx: position 1: Quit the game "
                                              "(and DOSBox), then run the command again.\n" % CHANGED), err)
        self.assertEqual(self.player(1), game_wrote)
        self.assertEqual(sorted(os.listdir(os.path.join(self.game, "SAVE1"))), ["DESC", "PLAYER.DAT"])


if __name__ == "__main__":
    unittest.main()
