"""Started outside a game folder with the game in none of the places
searched, the Linux program asks for the folder: a path typed on the
terminal with Tab completing names, zenity's chooser and the XDG portal's
(xdg-desktop-portal-gtk in a session bus of the test's own) on an X server
of the test's own, driven by xdotool. The built binary in tmux, a fake home."""
import os
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import BINARY, MENU_PROMPT, SAMPLE, TIME_LIMIT, EditorTestCase, Pane

ABOUT_PROMPT = "Press a Key to Continue..."
QUESTION = ["Type the path of the game's folder, the one that holds SAVE1 to SAVE4.",
            "Tab completes a folder's name; Esc or an empty line gives up."]
TITLE = "Choose the game's folder, the one that holds SAVE1 to SAVE4"
CANCELLED = "tamberlyx: the choice of the game's folder was cancelled."
DESKTOP_TOOLS = ("Xvfb", "xdotool", "zenity")


class XServer:
    """Xvfb on the first free display, ended with the test."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                         "-nolisten", "tcp"], pass_fds=(write_end,),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            self.process.kill()
            raise AssertionError("Xvfb did not start")
        self.display = ":" + number

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=dict(os.environ, DISPLAY=self.display),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              timeout=TIME_LIMIT).stdout

    def wait_window(self, title):
        """The window titled `title`, once it shows."""
        deadline = time.monotonic() + 3 * TIME_LIMIT
        while time.monotonic() < deadline:
            found = self.xdotool("search", "--onlyvisible", "--name", title).split()
            if found:
                return found[0]
            time.sleep(0.1)
        raise AssertionError("no window titled %r showed" % title)

    def point_at(self, window):
        """With no window manager, keys go to the window under the pointer."""
        geometry = dict(line.strip().split(": ", 1) for line in
                        self.xdotool("getwindowgeometry", window).splitlines()[1:])
        x, y = (int(v) for v in geometry["Position"].split(" ")[0].split(","))
        self.xdotool("mousemove", str(x + 5), str(y + 5))

    def type_path(self, window, path):
        """Types `path`, relative to the home folder, into a GTK chooser's
        location box and takes it. The chooser completes each name as it is
        typed: the names on the way are the only ones that begin as they do."""
        self.point_at(window)
        # The chooser may open in its list of recent files, where nothing can be chosen: Alt+Home goes home.
        self.xdotool("key", "alt+Home")
        self.xdotool("key", "ctrl+l")
        self.xdotool("key", "ctrl+a")
        # A name the chooser completes while the next key is on its way
        # comes out twice: each key waits for the completion of the one before.
        for character in "~/" + path + "/":
            self.xdotool("type", character)
            time.sleep(0.15)
        self.xdotool("key", "Return")

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=TIME_LIMIT)


class FolderChooserTest(EditorTestCase):
    def setUp(self):
        super().setUp()
        self.top = os.path.realpath(tempfile.mkdtemp(prefix="tamberlyx-chooser-"))
        self.addCleanup(shutil.rmtree, self.top, True)
        self.home = os.path.join(self.top, "home")
        self.start_folder = os.path.join(self.home, "Downloads")
        os.makedirs(self.start_folder)
        os.chmod(self.top, 0o755)
        # Out of every place searched; a DATA folder as the game has, so a
        # chooser's completion of the folder's names adds nothing.
        self.far = os.path.join(self.home, "Old Disks", "UW 1992")
        subprocess.run([SAMPLE, self.far], check=True, timeout=TIME_LIMIT)
        os.makedirs(os.path.join(self.far, "DATA"))
        os.makedirs(os.path.join(self.home, "Old Disks", "Manuals"))

    def remembered(self):
        try:
            with open(os.path.join(self.state, "tamberlyx", "last-game-folder")) as f:
                return f.read()
        except FileNotFoundError:
            return None

    def start_here(self, runner="", width=80, **settings):
        base = {"HOME": self.home, "XDG_STATE_HOME": self.state}
        base.update(settings)
        environment = "env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR " \
            "-u XDG_DATA_HOME -u WINEPREFIX " + " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in base.items())
        pane = Pane(self.start_folder, width=width, height=24, runner=environment + (" " + runner if runner else ""))
        self.panes.append(pane)
        return pane

    @staticmethod
    def wait_joined(pane, text):
        """Waits for `text` on the pane, wrapped as the terminal wraps it
        (the blank at a line's end lost), blanks aside."""
        pane.wait_for(lambda: "".join(text.split()) in "".join(pane.text().split()), repr(text))

    def assert_opens_and_names(self, pane, folder):
        pane.wait_row(24, ABOUT_PROMPT)
        self.assertEqual(pane.show("#{pane_title}"), folder)
        pane.keys("Space")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)
        self.wait_joined(pane, "tamberlyx: the game's folder was '%s'." % folder)
        self.assertEqual(self.remembered(), folder + "\n")

    def test_a_typed_path_with_tab_completion_opens_the_game(self):
        pane = self.start_here()
        pane.wait_row(3, "Folder:")
        self.assertEqual([pane.row(1), pane.row(2)], QUESTION)
        # Tab completes as far as the names agree ("Old "), then lists those that fit.
        os.makedirs(os.path.join(self.home, "Old Tapes"))
        pane.keys("-l", "~/O")
        pane.keys("Tab")
        pane.wait_row(3, "Folder: ~/Old")
        pane.keys("Tab")
        pane.wait_row(5, "Folder: ~/Old")
        self.assertEqual(pane.row(4), "Old Disks/  Old Tapes/")
        pane.keys("-l", "D")
        pane.keys("Tab")
        pane.wait_row(5, "Folder: ~/Old Disks/")
        pane.keys("Tab")
        pane.wait_row(7, "Folder: ~/Old Disks/")
        self.assertEqual(pane.row(6), "Manuals/  UW 1992/")
        pane.keys("U", "Tab")
        pane.wait_row(7, "Folder: ~/Old Disks/UW 1992/")
        # A folder that is not the game's is refused with why, and asked again.
        pane.keys("DATA", "Enter")
        self.wait_joined(pane, "tamberlyx: '%s/DATA' is not the game's folder" % self.far)
        pane.wait_for(lambda: pane.text().rstrip().endswith("Folder:"), "the question again")
        pane.keys("-l", "~/Old Disks/UW 1992")
        pane.keys("BSpace")
        pane.keys("-l", "2")
        pane.keys("Enter")
        self.assert_opens_and_names(pane, self.far)

    def test_giving_up_is_named_as_cancel(self):
        for label, keys in (("Esc", ["~/Old", "Escape"]), ("an empty line", ["Enter"]), ("Ctrl+D", ["C-d"])):
            with self.subTest(label):
                pane = self.start_here()
                pane.wait_row(3, "Folder:")
                for key in keys:
                    pane.keys(key)
                self.assertEqual(pane.exit_status(), 1)
                rows = [row for row in pane.text().split("\n") if row.strip()]
                self.assertEqual(rows[-1], CANCELLED)
                self.assertNotIn("not the game's folder", pane.text())
                self.assertNotIn("No game folder was found", pane.text())
                self.assertTrue(pane.modes_restored())
                self.assertIsNone(self.remembered())
                pane.close()

    def test_at_60_columns_the_lines_wrap_at_blanks(self):
        from test_game_search import REFUSAL_PLACES
        # With no keys to read, nothing asks: the places looked in, on the terminal.
        pane = self.start_here(runner="sh -c 'exec \"$0\" </dev/null'", width=60)
        self.assertEqual(pane.exit_status(), 1)
        said = [row for row in pane.text().split("\n") if row.strip()]
        # Each line broken at a blank, never inside a word; a path wider than the window alone on its line.
        for row in said:
            self.assertTrue(len(row) < 60 or " " not in row.strip(), row)
        self.assertEqual(" ".join(said).split(), " ".join(REFUSAL_PLACES).split())
        self.assertIn("  the libraries of Steam in", said)
        self.assertIn("  ~/.var/app/com.valvesoftware.Steam/.local/share/Steam", said)

    def test_ctrl_c_at_the_question_ends_as_ctrl_c_does(self):
        pane = self.start_here()
        pane.wait_row(3, "Folder:")
        pane.keys("-l", "~/x")
        pane.keys("C-c")
        self.assertEqual(pane.exit_status(), 130)
        self.assertTrue(pane.modes_restored())

    def test_without_a_terminal_nothing_is_asked(self):
        env = dict(os.environ, HOME=self.home, XDG_STATE_HOME=self.state, DISPLAY=":99")
        result = subprocess.run([BINARY], cwd=self.start_folder, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=6 * TIME_LIMIT)
        self.assertEqual(result.returncode, 1)
        self.assertNotIn("Folder:", result.stderr)
        self.assertNotIn("window", result.stderr)

    @unittest.skipUnless(all(shutil.which(t) for t in DESKTOP_TOOLS), "needs Xvfb, xdotool and zenity")
    def test_on_a_desktop_without_a_portal_zenity_asks(self):
        x = XServer()
        self.addCleanup(x.close)
        pane = self.start_here(DISPLAY=x.display)
        pane.wait_text("Choose the game's folder in the window that opened.")
        # Cancel ends the asking, and is named.
        x.point_at(x.wait_window(TITLE))
        x.xdotool("key", "Escape")
        self.assertEqual(pane.exit_status(), 1)
        self.assertEqual([row for row in pane.text().split("\n") if row.strip()],
                         ["Choose the game's folder in the window that opened.", CANCELLED])
        pane.close()
        pane = self.start_here(DISPLAY=x.display)
        # The folder above the game is refused, and the chooser comes again.
        x.type_path(x.wait_window(TITLE), "Old Disks")
        self.wait_joined(pane, "tamberlyx: '%s' is not the game's folder, but the folder '%s' in it is."
                         % (os.path.dirname(self.far), self.far))
        # The game's folder is offered on the terminal: declined, the chooser comes again.
        self.wait_joined(pane, "The game's folder is '%s'. Open it? [Y/N]" % self.far)
        pane.keys("n")
        x.type_path(x.wait_window(TITLE), "Old Disks/UW 1992")
        self.assert_opens_and_names(pane, self.far)

    @unittest.skipUnless(all(shutil.which(t) for t in DESKTOP_TOOLS + ("dbus-run-session",))
                         and os.path.exists("/usr/libexec/xdg-desktop-portal-gtk"),
                         "needs Xvfb, xdotool, dbus-run-session and xdg-desktop-portal-gtk")
    def test_on_a_desktop_with_a_portal_the_portal_asks(self):
        x = XServer()
        self.addCleanup(x.close)
        # The bus's own messages go nowhere; the program's stay on the terminal.
        runner = "dbus-run-session -- sh -c 'exec 2>&3 3>&-; exec \"$0\"' 3>&2 2>/dev/null"
        # No accessibility bus: nothing of the desktop outlives the session.
        pane = self.start_here(runner=runner, DISPLAY=x.display, XDG_CURRENT_DESKTOP="GNOME", NO_AT_BRIDGE="1")
        window = x.wait_window(TITLE)
        # The portal's own dialog, not zenity's.
        with open("/proc/%s/comm" % x.xdotool("getwindowpid", window).strip()) as f:
            self.assertEqual(f.read().strip(), "xdg-desktop-por")
        x.type_path(window, "Old Disks/UW 1992")
        self.assert_opens_and_names(pane, self.far)


if __name__ == "__main__":
    unittest.main()
