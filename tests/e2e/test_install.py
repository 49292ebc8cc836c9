"""make install's work (tools/make-install.sh) on the built program: the menu entry
it puts in place started as a desktop starts it, and a PREFIX that cannot be
written, which gets nothing at all."""
import configparser
import os
import shlex
import shutil
import subprocess
import tempfile
import unittest

from harness import BINARY, TIME_LIMIT, EditorTestCase, Pane, reach_save_question

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
INSTALL = os.path.join(ROOT, "tools", "make-install.sh")
HOLD_LINE = "Press Enter to close this window."
# A mount namespace where what is mounted on the folder "$1" stays inside.
# unshare would make every mount private, which a chroot refuses (its root is
# no mount point): there "$1", a folder of the test's own, is bound onto
# itself instead, and used only when that mount is private, not shared with
# the system's mounts, which would see it too. Exits 77 where it cannot be.
OWN_MOUNTS = ["unshare", "--mount", "--propagation", "unchanged", "sh", "-c", """
mount --make-rprivate / 2>/dev/null || {
  mount --bind "$1" "$1" || exit 1
  if [ "$(findmnt -n -o PROPAGATION --mountpoint "$1")" != private ]; then
    umount "$1"
    echo "the root is no mount point and the mount it is on is shared: no mount of this namespace's own" >&2
    exit 77
  fi
}
shift
exec "$@"
""", "sh"]
SPECIAL = {'"': '"', "`": "`", "$": "$", "\\": "\\"}


def string_value(raw):
    """A desktop entry's string as written in the file, its escapes read."""
    escapes = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
    value, i = "", 0
    while i < len(raw):
        if raw[i] == "\\" and i + 1 < len(raw) and raw[i + 1] in escapes:
            value += escapes[raw[i + 1]]
            i += 2
        else:
            value += raw[i]
            i += 1
    return value


def exec_arguments(exec_line):
    """The arguments an Exec value stands for, split and unquoted as the
    desktop entry format of freedesktop.org says (no field codes are expected)."""
    arguments, current, quoted, started, i = [], "", False, False, 0
    while i < len(exec_line):
        char = exec_line[i]
        if quoted and char == "\\" and exec_line[i + 1:i + 2] in SPECIAL:
            current += exec_line[i + 1]
            i += 1
        elif char == '"':
            quoted, started = not quoted, True
        elif char == " " and not quoted:
            if started:
                arguments.append(current)
            current, started = "", False
        else:
            if char == "%":
                assert exec_line[i + 1:i + 2] == "%", "a field code in %r" % exec_line
                i += 1
            current, started = current + char, True
        i += 1
    assert not quoted, "an unclosed quote in %r" % exec_line
    if started:
        arguments.append(current)
    return arguments


class InstallTest(EditorTestCase):
    def setUp(self):
        super().setUp()
        self.build = os.path.dirname(BINARY)
        # A prefix whose name has a blank and a dollar, which the Exec line must quote.
        self.prefix = os.path.join(tempfile.mkdtemp(prefix="tamberlyx-install-"), "my $prefix")
        self.addCleanup(shutil.rmtree, os.path.dirname(self.prefix), True)

    def install(self, prefix):
        return subprocess.run([INSTALL, self.build, prefix], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True, timeout=6 * TIME_LIMIT)

    def installed_entry(self):
        result = self.install(self.prefix)
        self.assertEqual(result.returncode, 0, result.stderr)
        path = os.path.join(self.prefix, "share", "applications", "tamberlyx.desktop")
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(path)
        return path, entry["Desktop Entry"]

    def start_entry(self, entry, folder, home):
        """A pane that runs the entry's Exec line in `folder`, as a desktop
        starts it in a terminal, with `home` as the user's home."""
        command = shlex.join(exec_arguments(string_value(entry["Exec"])))
        pane = Pane(folder, prelude="HOME=%s; export HOME; unset DISPLAY WAYLAND_DISPLAY;" % shlex.quote(home),
                    binary=command)
        self.panes.append(pane)
        return pane

    def test_the_menu_entry_names_the_program_and_its_icon(self):
        path, entry = self.installed_entry()
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Terminal"], "true")
        self.assertEqual(entry["Categories"], "Game;Utility;")
        self.assertEqual(entry["Icon"], "tamberlyx")
        self.assertTrue(entry["Comment"])
        # The program is named where it was installed, for a menu whose PATH lacks that folder.
        self.assertIn(os.path.join(self.prefix, "bin", "tamberlyx"), exec_arguments(string_value(entry["Exec"])))
        icon = os.path.join(self.prefix, "share", "icons", "hicolor", "scalable", "apps", "tamberlyx.svg")
        with open(icon) as f:
            self.assertIn("<svg", f.read())
        if shutil.which("desktop-file-validate"):
            result = subprocess.run(["desktop-file-validate", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    text=True)
            self.assertEqual(result.returncode, 0, result.stdout)

    def test_the_menu_entry_starts_the_program_and_q_quits(self):
        _, entry = self.installed_entry()
        pane = self.start_entry(entry, self.game, home=self.game)
        pane.wait_row(24, "Press a Key to Continue...")
        pane.keys("x")
        pane.wait_row(9, "Choose position to edit [1..4] or [Q] to quit:")
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)
        self.assertNotIn(HOLD_LINE, pane.text())

    def test_outside_a_game_folder_the_window_waits_for_enter_after_the_message(self):
        # A desktop starts the entry in the user's home; an empty one holds no game to find.
        home = tempfile.mkdtemp(prefix="tamberlyx-home-")
        self.addCleanup(shutil.rmtree, home, True)
        _, entry = self.installed_entry()
        pane = self.start_entry(entry, home, home=home)
        # Without a desktop the terminal asks for the folder: an empty line gives up.
        pane.wait_text("Folder:")
        pane.keys("Enter")
        pane.wait_text(HOLD_LINE)
        # What the program said stays above the line, whatever it is.
        lines = [line for line in pane.text().split("\n") if line.strip()]
        self.assertGreater(lines.index(HOLD_LINE), 0)
        self.assertEqual(pane.record("status"), "")
        pane.keys("Enter")
        self.assertEqual(pane.exit_status(), 1)

    def test_after_a_save_the_window_waits_for_enter_below_what_was_saved(self):
        _, entry = self.installed_entry()
        pane = self.start_entry(entry, self.game, home=self.game)
        pane.wait_row(24, "Press a Key to Continue...")
        pane.keys("x")
        pane.wait_row(9, "Choose position to edit [1..4] or [Q] to quit:")
        reach_save_question(pane)
        pane.keys("y")
        pane.wait_row(9, "Choose position to edit [1..4] or [Q] to quit:")
        pane.keys("q")
        pane.wait_text(HOLD_LINE)
        lines = [line for line in pane.text().split("\n") if line.strip()]
        said = lines[lines.index("Dropping back to DOS...") + 1:lines.index(HOLD_LINE)]
        self.assertEqual(" ".join(said).split(), (
            "Saved position 1 (SAVE1): Strength 22 -> 30; the former file is SAVE1/PLAYER.OLD and in the history "
            "(tamberlyx history 1). Restore the position in the game to play with it.").split())
        self.assertEqual(pane.record("status"), "")
        pane.keys("Enter")
        self.assertEqual(pane.exit_status(), 0)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("unshare"), "needs root to mount a read-only folder")
    def test_a_prefix_that_cannot_be_written_gets_nothing(self):
        # As root, permissions do not stop a write: a read-only mount does.
        cases = [
            ("the prefix read-only", ""),
            ("its share folder read-only, its bin folder writable", "share"),
        ]
        for label, read_only in cases:
            with self.subTest(label):
                prefix = tempfile.mkdtemp(prefix="tamberlyx-prefix-")
                self.addCleanup(shutil.rmtree, prefix, True)
                os.makedirs(os.path.join(prefix, "bin"))
                mounted = os.path.join(prefix, read_only)
                os.makedirs(mounted, exist_ok=True)
                script = ('mount -t tmpfs -o size=64k none "$1" && mount -o remount,ro "$1" && exec "$2" "$3" "$4"')
                result = subprocess.run(OWN_MOUNTS + [mounted, "sh", "-c", script, "sh", mounted, INSTALL, self.build,
                                                      prefix],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        timeout=6 * TIME_LIMIT)
                if result.returncode == 77:
                    self.skipTest(result.stderr.strip())
                self.assertEqual(result.returncode, 1)
                self.assertIn("nothing was installed", result.stderr)
                self.assertIn("    make install PREFIX=$HOME/.local\n", result.stderr)
                self.assertEqual([os.path.join(top, name) for top, _, names in os.walk(prefix) for name in names], [])


if __name__ == "__main__":
    unittest.main()
