"""The page in WebKitGTK, Safari's engine (WebKitWebDriver driving the
MiniBrowser under an X server of its own): it has no folder picker, so the
game folder comes as an upload and each save offers a zip per save folder;
the typical run typed on the keyboard, then each zip read back."""
import os
import shutil
import subprocess
import tempfile
import unittest
import zipfile

from selenium import webdriver
from selenium.webdriver.common.by import By

from harness import MENU_PROMPT, TIME_LIMIT, decode, reach_save_question
from web_harness import PAGE, SAMPLE, WebPane, folder_files, open_page, serve_page_and_game

DRIVER = "/usr/bin/WebKitWebDriver"
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


def start_xvfb():
    """An X server on the first free display: its process and display name."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        xvfb.kill()
        raise AssertionError("Xvfb did not start")
    return xvfb, ":" + number


class WebKitTest(unittest.TestCase):
    def setUp(self):
        if not PAGE or not SAMPLE:
            self.fail("TAMBERLYX_PAGE and TAMBERLYX_SAMPLE must name the built page and sample game tool")
        for tool in (DRIVER, MINIBROWSER):
            if not os.path.exists(tool):
                self.fail("%s is missing: tools/check-deps.sh browser installs it" % tool)
        serve_page_and_game(self, "tamberlyx-webkit-")
        xvfb, display = start_xvfb()
        self.addCleanup(lambda: (xvfb.terminate(), xvfb.wait(timeout=6 * TIME_LIMIT)))
        # WebKit saves a clicked download straight into $HOME.
        home = tempfile.mkdtemp(prefix="tamberlyx-webkit-home-")
        self.addCleanup(shutil.rmtree, home, True)
        self.downloads = home
        options = webdriver.WebKitGTKOptions()
        options.binary_location = MINIBROWSER
        options.add_argument("--automation")
        saved = {name: os.environ.get(name) for name in ("HOME", "DISPLAY")}
        os.environ.update(HOME=home, DISPLAY=display)
        try:
            self.driver = webdriver.WebKitGTK(executable_path=DRIVER, options=options)
        finally:
            for name, value in saved.items():
                if value is None:
                    os.environ.pop(name, None)
                else:
                    os.environ[name] = value
        self.addCleanup(self.driver.quit)
        self.driver.set_script_timeout(TIME_LIMIT)

    def upload_game_folder(self):
        """Hands the sample game folder to the page's upload as a folder upload does."""
        files = folder_files(self.game)
        self.driver.execute_script("""
            const transfer = new DataTransfer();
            for (const [relative, data] of arguments[0]) {
              const file = new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], relative.split('/').pop());
              Object.defineProperty(file, 'webkitRelativePath', {value: 'game/' + relative});
              transfer.items.add(file);
            }
            const input = document.getElementById('upload');
            input.files = transfer.files;
            input.dispatchEvent(new Event('change'));""", files)

    def downloaded(self, names):
        """Waits for the downloads `names`, each whole (no partial file left beside it)."""
        pane = WebPane(self.driver, lambda: None)
        present = lambda: set(os.listdir(self.downloads))
        try:
            pane.wait_for(lambda: set(names) <= present() and not any(name.endswith((".download", ".part"))
                                                                      for name in present())
                          and all(zipfile.is_zipfile(os.path.join(self.downloads, name)) for name in names),
                          "the downloads %r" % names, limit=3 * TIME_LIMIT)
        except AssertionError as missing:
            raise AssertionError("%s\nthe downloads' folder holds %r" % (missing, sorted(present()))) from None

    def test_the_typical_run_offers_a_zip_per_save_folder_that_reads_back(self):
        before = {}
        for folder in ("SAVE1", "SAVE2"):
            with open(os.path.join(self.game, folder, "PLAYER.DAT"), "rb") as f:
                before[folder] = f.read()
        open_page(self.driver, "http://127.0.0.1:%d/tamberlyx.html" % self.server.port)
        self.assertEqual(self.driver.execute_script("return typeof window.showDirectoryPicker;"), "undefined")
        self.upload_game_folder()
        pane = WebPane(self.driver, lambda: None)
        pane.wait_row(24, "Press a Key to Continue...")
        pane.keys("Space")
        pane.wait_row(9, MENU_PROMPT)
        for position, value in (("1", "30"), ("1", "31"), ("2", "41")):
            reach_save_question(pane, position=position, value=value)
            pane.keys("y")
            pane.wait_row(9, MENU_PROMPT)
        # One download at a time: each whole before the next link is clicked.
        for name in ("SAVE1.zip", "SAVE2.zip"):
            self.driver.find_element(By.LINK_TEXT, "Download " + name).click()
            self.downloaded([name])
        for folder, value in (("SAVE1", 31), ("SAVE2", 41)):
            with self.subTest(folder), zipfile.ZipFile(os.path.join(self.downloads, folder + ".zip")) as archive:
                self.assertIsNone(archive.testzip())
                self.assertEqual(archive.namelist(), [folder + "/PLAYER.DAT", folder + "/PLAYER.OLD"])
                written = archive.read(folder + "/PLAYER.DAT")
                if folder == "SAVE1":
                    self.assertEqual(decode(written, 0, 90), value)
                self.assertEqual([i for i in range(len(written)) if written[i] != before[folder][i]], [31])
                # The backup is the file the disk holds, however many saves came first.
                self.assertEqual(archive.read(folder + "/PLAYER.OLD"), before[folder])
        pane.keys("q")
        pane.wait_for(pane.ended, "the program to end")


if __name__ == "__main__":
    unittest.main()
