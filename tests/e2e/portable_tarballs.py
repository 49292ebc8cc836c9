"""The Linux tarballs as users get them: what they hold and need of the
system, the x86_64 program in an empty root entered with chroot, install.sh
into a fresh home, and the arm64 program under qemu-aarch64-static.

    TAMBERLYX_TARBALLS=build-portable TAMBERLYX_SAMPLE=.../make_sample_game \\
      python3 -m unittest -v portable_tarballs

The empty root holds the unpacked tarball, the files `ldd` names and a few
terminal descriptions, and nothing else: no shell, no /dev, no /proc."""
import glob
import json
import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import unittest

import harness
from harness import EditorTestCase, TIME_LIMIT
from scenarios import SharedScenarios
from test_install import exec_arguments, string_value

TARBALLS = os.environ.get("TAMBERLYX_TARBALLS", "")
README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
# What a self-contained program may need of the system: the C library, its
# loader, and libgcc_s, which comes with every glibc.
SYSTEM_LIBRARIES = {"libc.so.6", "libm.so.6", "libgcc_s.so.1", "ld-linux-x86-64.so.2", "ld-linux-aarch64.so.1"}
TYPE = "xterm-256color"
FALLBACK_NOTE = "so xterm-256color was used"


def tarball(machine):
    found = glob.glob(os.path.join(TARBALLS, "tamberlyx-*-linux-%s.tar.gz" % machine))
    if len(found) != 1:
        raise AssertionError("expected one %s tarball in %r, found %r" % (machine, TARBALLS, found))
    return found[0]


def unpack(machine, into):
    """Unpacks the machine's tarball into `into`; the folder it holds."""
    with tarfile.open(tarball(machine)) as packed:
        packed.extractall(into)
        top = packed.getnames()[0].split("/")[0]
    return os.path.join(into, top)


def objdump(machine):
    return "objdump" if machine == "x86_64" else "aarch64-linux-gnu-objdump"


def needed_libraries(machine, program):
    dump = subprocess.run([objdump(machine), "-p", program], check=True, stdout=subprocess.PIPE, text=True).stdout
    return set(re.findall(r"^\s*NEEDED\s+(\S+)", dump, re.M))


def newest_glibc(machine, program):
    dump = subprocess.run([objdump(machine), "-T", program], check=True, stdout=subprocess.PIPE, text=True).stdout
    versions = [tuple(int(n) for n in v.split(".")) for v in re.findall(r"\(GLIBC_([0-9.]+)\)", dump)]
    return ".".join(map(str, max(versions)))


def stated_floor():
    """The oldest C library the README says the tarballs run on."""
    with open(README) as f:
        found = re.findall(r"glibc (\d+\.\d+) or newer", f.read())
    if not found:
        raise AssertionError("README.md states no glibc floor ('glibc X.Y or newer')")
    return found[0]


class TarballTest(unittest.TestCase):
    """What each tarball holds, and what its program needs of the system."""

    def test_each_tarball_holds_the_program_its_documents_and_install_sh(self):
        for machine in ("x86_64", "arm64"):
            with self.subTest(machine=machine), tarfile.open(tarball(machine)) as packed:
                top = packed.getnames()[0].split("/")[0]
                self.assertRegex(top, r"^tamberlyx-\d+\.\d+\.\d+-linux-%s$" % machine)
                members = {m.name[len(top) + 1:]: m for m in packed.getmembers() if m.isfile()}
                for path in ("bin/tamberlyx", "install.sh", "README.md", "LICENSE",
                             "share/man/man6/tamberlyx.6.gz", "share/bash-completion/completions/tamberlyx",
                             "share/doc/tamberlyx/copyright", "share/doc/tamberlyx/README.md.gz",
                             "share/applications/tamberlyx.desktop",
                             "share/icons/hicolor/scalable/apps/tamberlyx.svg"):
                    self.assertIn(path, members)
                # The common terminals' descriptions, for a system that has none.
                for name in ("xterm", "xterm-256color", "screen", "screen-256color", "tmux", "tmux-256color",
                             "linux", "vt100", "vt220", "rxvt-unicode", "rxvt-unicode-256color", "xterm-kitty",
                             "alacritty", "foot", "wezterm", "konsole", "vte-256color", "putty", "st-256color"):
                    self.assertIn("share/tamberlyx/term-descriptions/%s/%s" % (name[0], name), members)
                self.assertEqual(members["bin/tamberlyx"].mode & 0o777, 0o755)
                self.assertEqual(members["install.sh"].mode & 0o777, 0o755)
                self.assertEqual({m.uid for m in members.values()}, {0})

    def test_each_program_needs_only_the_c_library_and_no_newer_one_than_the_readme_states(self):
        for machine in ("x86_64", "arm64"):
            with self.subTest(machine=machine), tempfile.TemporaryDirectory(prefix="tamberlyx-tarball-") as work:
                program = os.path.join(unpack(machine, work), "bin", "tamberlyx")
                needed = needed_libraries(machine, program)
                self.assertLessEqual(needed, SYSTEM_LIBRARIES)
                self.assertIn("libc.so.6", needed)
                self.assertEqual(newest_glibc(machine, program), stated_floor())

    def test_ldd_names_nothing_but_the_c_library_the_loader_and_libgcc_s(self):
        with tempfile.TemporaryDirectory(prefix="tamberlyx-tarball-") as work:
            program = os.path.join(unpack("x86_64", work), "bin", "tamberlyx")
            names = {os.path.basename(line.split()[0]) for line in ldd(program)} - {"linux-vdso.so.1"}
            self.assertLessEqual({"libc.so.6", "ld-linux-x86-64.so.2"}, names)
            self.assertLessEqual(names, {"libc.so.6", "ld-linux-x86-64.so.2", "libgcc_s.so.1"})


def ldd(program):
    """The lines of `ldd program`."""
    return [line.strip() for line in
            subprocess.run(["ldd", program], check=True, stdout=subprocess.PIPE, text=True).stdout.splitlines()
            if line.strip()]


def library_paths(program):
    """The files the loader maps for `program`, as ldd names them."""
    paths = []
    for line in ldd(program):
        match = re.search(r"(/\S+) \(0x", line)
        if match:
            paths.append(match.group(1))
    return paths


def compiled_description(name):
    """The file of this system's description of the terminal type `name`."""
    for folder in ("/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"):
        path = os.path.join(folder, name[0], name)
        if os.path.isfile(path):
            return path
    raise AssertionError("this system has no description of %s" % name)


class EmptyRoot:
    """A folder holding only the unpacked x86_64 tarball, the files ldd names
    and the terminal descriptions lay_terminfo puts there, entered with chroot."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="tamberlyx-root-")
        top = unpack("x86_64", self.path)
        self.program = "/" + os.path.basename(top) + "/bin/tamberlyx"
        for library in library_paths(self.root_path(self.program)):
            target = self.root_path(library)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy(library, target)

    def root_path(self, path):
        return os.path.join(self.path, path.lstrip("/"))

    def lay_terminfo(self, folder):
        """Puts the descriptions of xterm and xterm-256color in `folder` of
        the root, and nowhere else; with no folder, nowhere (the program's
        own stay)."""
        for old in glob.glob(self.root_path("**/terminfo"), recursive=True) + \
                glob.glob(self.root_path("**/.terminfo"), recursive=True) + \
                glob.glob(self.root_path("**/terms"), recursive=True):
            shutil.rmtree(old)
        for name in ("xterm", TYPE) if folder else ():
            target = os.path.join(self.root_path(folder), name[0])
            os.makedirs(target, exist_ok=True)
            shutil.copy(compiled_description(name), target)

    def close(self):
        shutil.rmtree(self.path, ignore_errors=True)


class TypicalRun:
    """The typical run of the shared scenarios, alone: the rest run against the native build."""
    expect_hidden_cursor = SharedScenarios.expect_hidden_cursor
    expect_cursor = SharedScenarios.expect_cursor
    test_typical_run_sets_strength_and_keeps_a_backup = SharedScenarios.test_typical_run_sets_strength_and_keeps_a_backup


class EmptyRootTest(TypicalRun, EditorTestCase):
    """The x86_64 program in the empty root: its screens in tmux, a command,
    and terminal descriptions where each distribution keeps them."""

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("chroot needs root, as CI is")
        cls.root = EmptyRoot()
        cls.addClassCleanup(cls.root.close)
        cls.root.lay_terminfo("/usr/lib/terminfo")

    def check_programs(self):
        if not harness.SAMPLE:
            self.fail("TAMBERLYX_SAMPLE must name the sample game tool")

    def setUp(self):
        super().setUp()
        # The game folder lies in the root, where the program can reach it.
        inside = self.root.root_path("game")
        shutil.rmtree(inside, ignore_errors=True)
        shutil.move(self.game, inside)
        self.game = inside

    def start(self, environment="", **options):
        options.setdefault("prelude", "TERM=%s; export TERM; %s" % (TYPE, environment))
        return super().start(runner="chroot %s" % self.root.path, binary="%s /game" % self.root.program, **options)

    def test_show_json_reads_the_game_as_outside(self):
        inside = subprocess.run(["chroot", self.root.path, self.root.program, "show", "--json", "-C", "/game"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIME_LIMIT)
        self.assertEqual(inside.returncode, 0, inside.stderr)
        self.assertEqual(inside.stderr, b"")
        positions = json.loads(inside.stdout)
        self.assertEqual([p["position"] for p in positions], [1, 2, 3, 4])
        self.assertEqual(positions[0]["attributes"][0], {"letter": "A", "name": "Strength", "value": 22})
        outside = subprocess.run([self.root.root_path(self.root.program), "show", "--json", "-C", self.game],
                                 stdout=subprocess.PIPE, check=True, timeout=TIME_LIMIT)
        self.assertEqual(inside.stdout, outside.stdout)

    def test_terminal_descriptions_are_found_in_every_distributions_folder(self):
        # (label, folder of the root that holds them, the environment that names it, a note expected)
        cases = [
            ("/usr/share/terminfo (Debian, Fedora, Arch)", "/usr/share/terminfo", "", False),
            ("/lib/terminfo (Debian's base)", "/lib/terminfo", "", False),
            ("/etc/terminfo (local)", "/etc/terminfo", "", False),
            ("/usr/lib/terminfo (openSUSE, Slackware)", "/usr/lib/terminfo", "", False),
            ("$TERMINFO", "/opt/terms", "TERMINFO=/opt/terms; export TERMINFO;", False),
            ("$TERMINFO_DIRS", "/opt/terms", "TERMINFO_DIRS=/nowhere:/opt/terms; export TERMINFO_DIRS;", False),
            ("~/.terminfo", "/home/player/.terminfo", "HOME=/home/player; export HOME;", False),
            ("a type none describes falls back", "/usr/lib/terminfo", "TERM=xterm-ghostty; export TERM;", True),
            ("none on the system: the program's own", None, "", False),
            ("one the system lacks: the program's own", "/usr/lib/terminfo", "TERM=foot; export TERM;", False),
        ]
        try:
            for label, folder, environment, note in cases:
                with self.subTest(label):
                    self.root.lay_terminfo(folder)
                    pane = self.start(environment=environment)
                    pane.wait_row(24, "Press a Key to Continue...")
                    pane.keys("Space")
                    pane.wait_row(9, harness.MENU_PROMPT)
                    pane.keys("q")
                    self.assertEqual(pane.exit_status(), 0)
                    # The note's line, wrapped at the pane's width, joined again.
                    shown = pane.tmux("capture-pane", "-p", "-J")
                    self.assertEqual(FALLBACK_NOTE in shown, note, shown)
        finally:
            self.root.lay_terminfo("/usr/lib/terminfo")


class InstallTest(unittest.TestCase):
    """install.sh into a fresh home, the program from the PATH it sets up,
    and --uninstall leaving nothing behind."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tamberlyx-install-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.unpacked = unpack("x86_64", os.path.join(self.work, "download"))
        self.home = os.path.join(self.work, "home")
        os.mkdir(self.home)

    def run_shell(self, script, env, *args):
        result = subprocess.run(["sh", script] + list(args), env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, timeout=TIME_LIMIT)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def tree(self, folder):
        """Every folder and file under `folder`, as paths below it."""
        found = []
        for base, folders, files in os.walk(folder):
            found += [os.path.relpath(os.path.join(base, name), folder) for name in folders + files]
        return sorted(found)

    def version(self):
        return "tamberlyx " + os.path.basename(self.unpacked).split("-")[1]

    def assert_menu_entry_names(self, installed):
        """The installed menu entry is valid and starts the program where install.sh put it."""
        path = os.path.join(installed, "share", "applications", "tamberlyx.desktop")
        with open(path) as f:
            exec_line = re.search(r"^Exec=(.*)$", f.read(), re.M).group(1)
        self.assertIn(os.path.join(installed, "bin", "tamberlyx"), exec_arguments(string_value(exec_line)))
        if shutil.which("desktop-file-validate"):
            checked = subprocess.run(["desktop-file-validate", path], stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, timeout=TIME_LIMIT)
            self.assertNotIn("error:", checked.stdout)

    def test_install_then_the_program_from_the_path_then_uninstall(self):
        # Debian's and Ubuntu's own ~/.profile: it adds ~/.local/bin once that exists.
        debian_profile = ("# set PATH so it includes user's private bin if it exists\n"
                          'if [ -d "$HOME/.local/bin" ] ; then\n    PATH="$HOME/.local/bin:$PATH"\nfi\n')
        # (label, the PATH the user has, a prefix given, files of the user's there before)
        cases = [
            ("~/.local/bin not on the PATH", "/usr/bin:/bin", None, []),
            ("~/.local/bin not on the PATH, added by the login profile", "/usr/bin:/bin", None,
             [(".profile", debian_profile)]),
            ("a history of saves kept", "/usr/bin:/bin", None, [".local/state/tamberlyx/last-game-folder"]),
            ("~/.local/bin on the PATH already", "{home}/.local/bin:/usr/bin:/bin", None, []),
            ("a prefix given", "/usr/bin:/bin", "{work}/opt/games", []),
            ("a prefix whose name has a blank and a dollar", "/usr/bin:/bin", "{work}/my $games", []),
            ("a ~/.local the user has, with files of their own", "/usr/bin:/bin", None,
             [".local/bin/other-tool", ".local/share/man/man1/other-tool.1"]),
        ]
        for label, path, prefix, own in cases:
            with self.subTest(label):
                shutil.rmtree(self.home)
                os.mkdir(self.home)
                for name in own:
                    name, text = name if isinstance(name, tuple) else (name, "")
                    os.makedirs(os.path.dirname(os.path.join(self.home, name)), exist_ok=True)
                    with open(os.path.join(self.home, name), "w") as f:
                        f.write(text)
                before = self.tree(self.home)
                env = {"HOME": self.home, "PATH": path.format(home=self.home), "LC_ALL": "C"}
                installed = os.path.join(self.home, ".local")
                args = []
                if prefix:
                    installed = prefix.format(work=self.work)
                    env["PREFIX"] = installed
                said = self.run_shell(os.path.join(self.unpacked, "install.sh"), env)
                self.assertIn("Installed Tamberlyx under %s:" % installed, said)
                self.assertIn("  %s/bin/tamberlyx\n" % installed, said)
                self.assertIn("  %s/share/man/man6/tamberlyx.6.gz\n" % installed, said)
                self.assertIn("  %s/share/bash-completion/completions/tamberlyx\n" % installed, said)
                self.assertTrue(os.access(os.path.join(installed, "bin", "tamberlyx"), os.X_OK))
                self.assert_menu_entry_names(installed)
                # The PATH as install.sh set it up: as it was, or with the line it says to add.
                line = re.search(r"^  (export PATH=.*)$", said, re.M)
                by_profile = "log out and in again" in said
                self.assertEqual(line is None, path.startswith("{home}/.local/bin") or by_profile, said)
                self.assertEqual(by_profile, any(isinstance(name, tuple) for name in own), said)
                script = (line.group(1) + "; " if line else "") + "tamberlyx --version"
                # Logging in again is what the advice says: a login shell, which reads ~/.profile.
                started = subprocess.run(["sh", "-l", "-c", script] if by_profile else ["sh", "-c", script],
                                         env=env, stdout=subprocess.PIPE, text=True, timeout=TIME_LIMIT)
                self.assertEqual(started.returncode, 0)
                self.assertEqual(started.stdout.splitlines()[0], self.version())
                # Removed by the copy it kept, as a user without the download would.
                removal = re.search(r'^To remove it, run:\n  sh (".*") --uninstall$', said, re.M)
                self.assertIsNotNone(removal, said)
                # The word as the shell the user pastes it into reads it.
                script = subprocess.run(["sh", "-c", "printf %s " + removal.group(1)], stdout=subprocess.PIPE,
                                        text=True, check=True).stdout
                removed = self.run_shell(script, {"HOME": self.home, "PATH": "/usr/bin:/bin"}, "--uninstall")
                self.assertEqual(self.tree(self.home), before)
                state = os.path.join(self.home, ".local", "state", "tamberlyx")
                kept = "Kept the history of saves and the last game folder used, in %s.\n" % state
                self.assertEqual(kept in removed, os.path.isdir(state), removed)
                if os.path.isdir(state):
                    self.assertIn('To remove them too, run:\n  rm -r "%s"\n' % state, removed)
                if prefix:
                    self.assertEqual(self.tree(installed), [])

    def test_uninstall_from_the_download_and_where_nothing_is_installed(self):
        env = {"HOME": self.home, "PATH": "/usr/bin:/bin"}
        script = os.path.join(self.unpacked, "install.sh")
        self.run_shell(script, env)
        self.run_shell(script, env)
        said = self.run_shell(script, env, "--uninstall")
        self.assertIn("  %s/.local/bin/tamberlyx\n" % self.home, said)
        self.assertEqual(self.tree(self.home), [])
        again = subprocess.run(["sh", script, "--uninstall"], env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, timeout=TIME_LIMIT)
        self.assertEqual(again.returncode, 1)
        self.assertIn("not installed under %s/.local" % self.home, again.stderr)


class Arm64Test(TypicalRun, EditorTestCase):
    """The arm64 program from its tarball under qemu-aarch64-static: its
    version, and the typical run in tmux."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="tamberlyx-arm64-")
        cls.addClassCleanup(shutil.rmtree, cls.work, True)
        cls.program = os.path.join(unpack("arm64", cls.work), "bin", "tamberlyx")

    def check_programs(self):
        if not harness.SAMPLE:
            self.fail("TAMBERLYX_SAMPLE must name the sample game tool")

    def start(self, **options):
        return super().start(binary="qemu-aarch64-static %s" % self.program, **options)

    def test_version_says_the_tarballs_version(self):
        said = subprocess.run(["qemu-aarch64-static", self.program, "--version"], stdout=subprocess.PIPE,
                              text=True, check=True, timeout=TIME_LIMIT).stdout
        self.assertEqual(said.splitlines()[0], "tamberlyx " + os.path.basename(tarball("arm64")).split("-")[1])

if __name__ == "__main__":
    unittest.main()
