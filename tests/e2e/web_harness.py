"""Drives the built page, tamberlyx.html, in headless Chromium through
WebDriver, as harness.py drives the native binary in tmux. The page is served
on 127.0.0.1 only; the game folder is laid out in the origin's private file
system, whose handles are those of a folder the player picks."""
import base64
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import TIME_LIMIT, Pane

PAGE = os.environ.get("TAMBERLYX_PAGE", "")
SAMPLE = os.environ.get("TAMBERLYX_SAMPLE", "")
NODE = os.environ.get("TAMBERLYX_NODE", "node")
SERVER_SECONDS = 24 * TIME_LIMIT

# tmux's key names, as the shared scenarios use them, and WebDriver's keys.
KEY_NAMES = {
    "Enter": Keys.ENTER, "Escape": Keys.ESCAPE, "Space": " ", "BSpace": Keys.BACKSPACE, "Tab": Keys.TAB,
    "Up": Keys.UP, "Down": Keys.DOWN, "Left": Keys.LEFT, "Right": Keys.RIGHT, "Home": Keys.HOME,
    "End": Keys.END, "PPage": Keys.PAGE_UP, "NPage": Keys.PAGE_DOWN, "IC": Keys.INSERT, "DC": Keys.DELETE,
    **{"F%d" % n: getattr(Keys, "F%d" % n) for n in range(1, 13)},
}


def open_page(driver, url):
    """Opens the page at `url` and waits for its script, which runs once the
    page has loaded."""
    driver.get(url)
    deadline = time.monotonic() + TIME_LIMIT
    while not driver.execute_script("return typeof window.tamberlyx === 'object';"):
        if time.monotonic() > deadline:
            raise AssertionError("the page's script did not run after its load")
        time.sleep(0.01)


class PageServer:
    """Serves one folder on 127.0.0.1 and records every request it gets; it
    stops by itself after `seconds` (SERVER_SECONDS for a test: a run that
    needs longer, a benchmark's, says so)."""

    def __init__(self, folder, seconds=SERVER_SECONDS):
        self.requests = []
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=folder, **kwargs)

            def log_message(self, *args):
                pass

            def send_head(self):
                server.requests.append(self.path)
                return super().send_head()

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        self.timer = threading.Timer(seconds, self.httpd.shutdown)
        self.timer.daemon = True
        self.timer.start()

    def close(self):
        self.timer.cancel()
        self.httpd.shutdown()
        self.httpd.server_close()


def chromium(downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    profile = tempfile.mkdtemp(prefix="tamberlyx-chromium-")
    for argument in ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                     "--window-size=1200,1000"]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    driver = webdriver.Chrome(options=options, service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"))
    driver.set_script_timeout(TIME_LIMIT)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return driver, profile


class WebPane(Pane):
    """The page's screen, read as the shared scenarios read a tmux pane."""

    def __init__(self, driver, on_end):
        self.driver = driver
        self.on_end = on_end
        self.status = None

    def close(self):
        pass

    def keys(self, *names):
        actions = ActionChains(self.driver)
        for name in names:
            actions.send_keys(KEY_NAMES.get(name, name))
        actions.perform()

    def chord(self, modifier, key):
        """Holds `modifier` (Keys.ALT, Keys.CONTROL) while pressing `key`."""
        ActionChains(self.driver).key_down(modifier).send_keys(KEY_NAMES.get(key, key)).key_up(modifier).perform()

    def rows(self):
        return self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#screen .row'), (row) => row.textContent);")

    def cursor(self):
        row, column, hidden = self.driver.execute_script(
            "const c = document.getElementById('cursor');"
            "return [Number(c.style.getPropertyValue('--row')), Number(c.style.getPropertyValue('--column')), c.hidden];")
        return row + 1, column + 1, not hidden

    def ended(self):
        return self.driver.execute_script("return !document.getElementById('end').hidden;")

    def exit_status(self):
        self.wait_for(self.ended, "the program to end")
        if self.status is None:
            self.status = int(self.driver.find_element(By.ID, "end").get_attribute("data-status"))
            self.on_end()
        return self.status

    def end_message(self):
        return self.driver.find_element(By.ID, "end-message").text

    def end_words(self):
        """What the page says of the end, in place of the exit status."""
        return self.driver.find_element(By.ID, "end-words").text


def serve_page_and_game(case, prefix):
    """Gives the test `case` a fresh sample game folder (case.game), the
    built page served on 127.0.0.1 (case.server) and a folder for the
    browser's downloads (case.downloads), each gone after the test."""
    case.game = tempfile.mkdtemp(prefix=prefix + "game-")
    case.addCleanup(shutil.rmtree, case.game, True)
    subprocess.run([NODE, SAMPLE, case.game], check=True, stdout=subprocess.DEVNULL, timeout=6 * TIME_LIMIT)
    site = tempfile.mkdtemp(prefix=prefix + "site-")
    case.addCleanup(shutil.rmtree, site, True)
    shutil.copy(PAGE, os.path.join(site, "tamberlyx.html"))
    case.server = PageServer(site)
    case.addCleanup(case.server.close)
    case.downloads = tempfile.mkdtemp(prefix=prefix + "downloads-")
    case.addCleanup(shutil.rmtree, case.downloads, True)


class WebTestCase(unittest.TestCase):
    """A fresh sample game folder for every test, laid out in the private file
    system of a fresh browser profile; after the program ends, the folder is
    read back from there into self.game, byte for byte."""

    def setUp(self):
        if not PAGE or not SAMPLE:
            self.fail("TAMBERLYX_PAGE and TAMBERLYX_SAMPLE must name the built page and sample game tool")
        serve_page_and_game(self, "tamberlyx-")
        self.driver, profile = chromium(self.downloads)
        self.addCleanup(shutil.rmtree, profile, True)
        self.addCleanup(self.driver.quit)

    @property
    def url(self):
        return "http://127.0.0.1:%d/tamberlyx.html" % self.server.port

    def load(self, hide_picker=False, url=None):
        """Opens the page (served, or at `url`), as a browser without a
        folder picker shows it when `hide_picker`."""
        if hide_picker:
            self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
                "source": "delete window.showDirectoryPicker; delete Window.prototype.showDirectoryPicker;"})
        open_page(self.driver, url or self.url)

    def run_script(self, body, *arguments):
        """Runs the async function body `body` in the page; its result."""
        script = ("const done = arguments[arguments.length - 1];"
                  "(async (...args) => {" + body + "})(...Array.from(arguments).slice(0, -1))"
                  ".then(done, (error) => done({error: String(error)}));")
        result = self.driver.execute_async_script(script, *arguments)
        if isinstance(result, dict) and "error" in result:
            raise AssertionError("in the page: " + result["error"])
        return result

    def lay_game_folder(self, name="game"):
        """Copies self.game into the private file system as the folder `name`."""
        files = folder_files(self.game)
        self.run_script("""
            const [name, files] = args;
            const root = await navigator.storage.getDirectory();
            await root.removeEntry(name, {recursive: true}).catch(() => {});
            const game = await root.getDirectoryHandle(name, {create: true});
            for (const [path, data] of files) {
              const parts = path.split('/');
              let folder = game;
              for (const part of parts.slice(0, -1)) folder = await folder.getDirectoryHandle(part, {create: true});
              const writable = await (await folder.getFileHandle(parts.at(-1), {create: true})).createWritable();
              await writable.write(Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
              await writable.close();
            }""", name, files)

    def read_game_folder(self, name="game"):
        """Replaces self.game with what the private file system's folder holds now."""
        files = self.run_script("""
            const files = [];
            const walk = async (folder, path) => {
              for await (const [name, handle] of folder.entries()) {
                if (handle.kind === 'directory') { files.push([path + name, null]); await walk(handle, path + name + '/'); continue; }
                const bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
                let text = ''; for (const b of bytes) text += String.fromCharCode(b);
                files.push([path + name, btoa(text)]);
              }
            };
            await walk(await (await navigator.storage.getDirectory()).getDirectoryHandle(args[0]), '');
            return files;""", name)
        shutil.rmtree(self.game)
        os.mkdir(self.game)
        for path, data in files:
            target = os.path.join(self.game, *path.split("/"))
            if data is None:
                os.makedirs(target, exist_ok=True)
                continue
            with open(target, "wb") as out:
                out.write(base64.b64decode(data))

    def open_game_folder(self, name="game", wrapper="", expect_screen=True):
        """Opens the private file system's folder `name` ("game/SAVE1" for one
        inside another) as the game folder, through `wrapper` (JS that turns
        `handle` into another) when given."""
        self.run_script("""
            let handle = await navigator.storage.getDirectory();
            for (const part of args[0].split('/')) handle = await handle.getDirectoryHandle(part);
            %s
            window.tamberlyx.openHandle(handle);""" % wrapper, name)
        pane = WebPane(self.driver, lambda: self.read_game_folder(name.split("/")[0]))
        if expect_screen:
            pane.wait_row(24, "Press a Key to Continue...")
        return pane

    def start(self, **options):
        self.load()
        self.lay_game_folder()
        return self.open_game_folder(**options)

    def start_at_menu(self, **options):
        pane = self.start(**options)
        pane.keys("Space")
        pane.wait_row(9, "Choose position to edit [1..4] or [Q] to quit:")
        return pane

    def names_in(self, folder):
        """The names in the game folder's `folder`, sorted."""
        return sorted(os.listdir(os.path.join(self.game, folder)))

    def game_file(self, *parts):
        with open(os.path.join(self.game, *parts), "rb") as f:
            return f.read()

    def write_game_file(self, path, data, name="game"):
        """Writes `data` to the file `path` of the private file system's folder `name`."""
        self.run_script("""
            const [name, path, data] = args;
            let folder = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
            const parts = path.split('/');
            for (const part of parts.slice(0, -1)) folder = await folder.getDirectoryHandle(part);
            const writable = await (await folder.getFileHandle(parts.at(-1), {create: true})).createWritable();
            await writable.write(Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
            await writable.close();""", name, path, base64.b64encode(data).decode())

    def network_requests(self):
        """Every URL the browser asked for, from its own network log."""
        urls = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls

    def wait_for_downloads(self, names):
        deadline = time.monotonic() + TIME_LIMIT
        while time.monotonic() < deadline:
            present = sorted(os.listdir(self.downloads))
            if present == sorted(names):
                return
            time.sleep(0.05)
        raise AssertionError("downloads: %r, expected %r" % (os.listdir(self.downloads), names))


def folder_files(top):
    """Every file below `top` as [its path from `top`, its bytes in base64], for a page's script."""
    files = []
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                files.append([os.path.relpath(path, top), base64.b64encode(f.read()).decode()])
    return files


def wrapped_folder(wrap_file):
    """A script that puts the page's folder handle inside a wrapper whose files
    are made by the JavaScript function `wrap_file`; the folder's own calls reach
    the real handle."""
    return """
    const wrapFile = %s;
    const wrapFolder = (folder) => ({kind: folder.kind, name: folder.name, real: folder,
      getDirectoryHandle: async (name, options) => wrapFolder(await folder.getDirectoryHandle(name, options)),
      getFileHandle: async (name, options) => wrapFile(await folder.getFileHandle(name, options)),
      removeEntry: (name, options) => folder.removeEntry(name, options),
      // A listing's handles are wrapped as those looked up by name are.
      entries: async function* () {
        for await (const [name, entry] of folder.entries()) yield [name, entry.kind === 'directory' ? wrapFolder(entry) : wrapFile(entry)];
      }});
    handle = wrapFolder(handle);
""" % wrap_file


# A folder handle whose files refuse to be written, as a folder the browser
# was given for reading only does: every other call reaches the real handle.
REFUSING_WRITES = wrapped_folder("""(file) => ({kind: file.kind, name: file.name, real: file,
      getFile: () => file.getFile(),
      createWritable: () => Promise.reject(new DOMException('writing refused', 'NoModificationAllowedError')),
      move: (folder, name) => file.move(folder.real || folder, name)})""")


# A folder handle whose files cannot be moved, as in a browser without move().
WITHOUT_MOVE = wrapped_folder("""(file) => ({kind: file.kind, name: file.name, real: file,
      getFile: () => file.getFile(), createWritable: (options) => file.createWritable(options)})""")
