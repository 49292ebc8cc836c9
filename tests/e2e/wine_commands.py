"""tamberlyx.exe's commands under wine: the same commands as on POSIX, data as
UTF-8 byte for byte to a pipe and as characters on the console, the history
in the user's local application data."""
import csv
import glob
import io
import json
import os
import subprocess
import unittest

from test_commands import NAMES, changes, values_of
from harness import TIME_LIMIT
from wine_harness import WineTestCase, run_wine, wine_command, windows_path


class WineCommandsTest(WineTestCase):
    def history_folders(self):
        """This game folder's history, in the test's own local application data."""
        name = os.path.basename(self.game.rstrip("/"))
        return glob.glob(os.path.join(self.state, "Tamberlyx", name + "-*"))

    def tamberlyx(self, *arguments):
        result = run_wine(*arguments, cwd=self.game)
        return result.returncode, result.stdout.decode("utf-8"), result.stderr.decode("utf-8")

    def player(self, name="PLAYER.DAT"):
        return self.game_file("SAVE1", name)

    def test_show_gives_the_values_as_json_and_csv(self):
        with open(os.path.join(self.game, "SAVE1", "DESC"), "wb") as f:
            f.write(b"Fl\x81gel")
        status, out, err = self.tamberlyx("show", "--json")
        self.assertEqual((status, err), (0, ""))
        listing = json.loads(out)
        self.assertEqual(listing[0]["description"], "Fl\u00fcgel")
        self.assertEqual([a["value"] for a in listing[0]["attributes"]], values_of(self.player()))
        self.assertEqual([e["readable"] for e in listing], [True, True, False, False])
        result = run_wine("show", "1", "--csv", cwd=self.game)
        rows = result.stdout.split(b"\r\n")
        self.assertEqual(rows[:2], [b"position,letter,name,value", b"1,A,Strength,22"])
        self.assertEqual(list(csv.reader(io.StringIO(result.stdout.decode(), newline="")))[23],
                         ["1", "W", "Swimming", "12"])

    def test_set_restore_and_history(self):
        original = self.player()
        self.assertEqual(self.tamberlyx("set", "1", "skills=30"),
                         (0, changes(values_of(original), values_of(original)[:3] + [30] * 20), ""))
        saved = self.player()
        self.assertEqual(values_of(saved)[3:], [30] * 20)
        self.assertEqual(self.player("PLAYER.OLD"), original)
        self.assertEqual(self.tamberlyx("restore", "1")[0], 0)
        self.assertEqual((self.player(), self.player("PLAYER.OLD")), (original, saved))
        self.assertEqual(self.tamberlyx("restore", "1")[0], 0)
        self.assertEqual((self.player(), self.player("PLAYER.OLD")), (saved, original))
        (folder,) = self.history_folders()
        kept = sorted(os.listdir(os.path.join(folder, "save1")))
        self.assertEqual(len(kept), 3)
        # A copy's name: its stamp, its place in the order the copies were kept, its size.
        oldest = kept[0].split("-")[0]
        self.assertEqual(kept[0], oldest + "-1-311.dat")
        status, out, _ = self.tamberlyx("history", "1")
        self.assertEqual(out.splitlines()[3], "  %s  311 bytes  %s" % (
            oldest, ", ".join("%s %d (now 30)" % (NAMES[i], v) for i, v in enumerate(values_of(original)) if i >= 3)))
        self.assertEqual(self.tamberlyx("restore", "1", oldest)[0], 0)
        self.assertEqual(self.player(), original)

    def test_a_save_another_program_holds_is_refused(self):
        # A Windows program that holds PLAYER.DAT open for reading and writing,
        # letting others do the same, as DOSBox's C library opens the game's files.
        holder = subprocess.Popen(wine_command(os.environ["TAMBERLYX_HOLD_FILE"], [
            windows_path(os.path.join(self.game, "SAVE1", "PLAYER.DAT")), "shared"]), stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(holder.wait, 6 * TIME_LIMIT)
        self.addCleanup(holder.stdin.close)
        self.assertEqual(holder.stdout.readline(), b"held\n")
        before = self.player()
        status, _, err = self.tamberlyx("set", "1", "A=30")
        self.assertEqual(status, 1, err)
        self.assertIn("Another program has this save open.", err)
        self.assertIn("has files of this save open.", err)
        self.assertEqual(self.player(), before)
        holder.stdin.close()
        holder.wait(6 * TIME_LIMIT)
        self.assertEqual(self.tamberlyx("set", "1", "A=30")[0], 0)

    def test_a_rejected_command_writes_nothing(self):
        before = self.player()
        self.assertEqual(self.tamberlyx("set", "1", "A=5", "B=256"),
                         (2, "", "tamberlyx: 'B=256': the value must be from 0 to 255, inclusive.\n"
                                 "Try 'tamberlyx --help' for more information.\n"))
        self.assertEqual(self.player(), before)
        self.assertEqual(sorted(os.listdir(os.path.join(self.game, "SAVE1"))), ["DESC", "PLAYER.DAT"])
        self.assertEqual(self.history_folders(), [])

    def test_the_console_shows_the_description_as_characters(self):
        with open(os.path.join(self.game, "SAVE1", "DESC"), "wb") as f:
            f.write(b"Fl\x81gel \x01")
        pane = self.start("show 1")
        self.assertEqual(pane.exit_status(), 0)
        pane.wait_text("Position 1: Fl\u00fcgel \u263a")
        pane.wait_text("A. Strength         22                 M. Casting           11")


if __name__ == "__main__":
    unittest.main()
