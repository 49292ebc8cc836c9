"""The page in Firefox ESR (no folder picker: the folder comes as an upload),
driven over WebDriver BiDi by firefox_page.mjs: the download route with its
zip, the leave prompt, Tab, and the touch keys at a phone's width; no
request leaves the page."""
import json
import os
import shutil
import subprocess
import tempfile
import unittest
import zipfile

from harness import TIME_LIMIT, decode
from web_harness import NODE, PAGE, SAMPLE, serve_page_and_game

DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "firefox_page.mjs")
NODE_MODULES = os.environ.get("TAMBERLYX_NODE_MODULES", "")


class WebFirefoxTest(unittest.TestCase):
    def setUp(self):
        if not PAGE or not SAMPLE or not NODE_MODULES:
            self.fail("TAMBERLYX_PAGE, TAMBERLYX_SAMPLE and TAMBERLYX_NODE_MODULES must be set")
        serve_page_and_game(self, "tamberlyx-ff-")

    @property
    def url(self):
        return "http://127.0.0.1:%d/tamberlyx.html" % self.server.port

    def drive(self, scenario):
        """Runs one scenario in Firefox; what it found."""
        options = {"scenario": scenario, "url": self.url, "game": self.game, "downloads": self.downloads}
        environment = dict(os.environ, TAMBERLYX_NODE_MODULES=NODE_MODULES, TAMBERLYX_TIME_LIMIT=str(TIME_LIMIT))
        run = subprocess.run([NODE, DRIVER, json.dumps(options)], capture_output=True, text=True,
                             env=environment, timeout=12 * TIME_LIMIT)
        self.assertEqual(run.returncode, 0, run.stderr)
        return json.loads(run.stdout)

    def download(self, name):
        with open(os.path.join(self.downloads, name), "rb") as f:
            return f.read()

    def expect_no_request_but_the_page(self, found):
        network = [url for url in found["requests"] if url.split(":")[0] in ("http", "https", "ws", "wss")]
        self.assertEqual(sorted(set(network)), [self.url])
        self.assertEqual(set(self.server.requests), {"/tamberlyx.html"})

    def test_the_download_route_gives_the_zip_and_the_files_and_asks_before_leaving(self):
        former = self.game_file("SAVE1", "PLAYER.DAT")
        found = self.drive("downloads")
        self.assertIn("Firefox/", found["userAgent"])
        self.assertEqual(found["picker"], "undefined")
        self.assertIn("cannot write to a folder", found["mode"])
        self.assertEqual(found["links"], ["Download SAVE1.zip", "Download PLAYER.DAT of SAVE1",
                                          "Download PLAYER.OLD of SAVE1"])
        self.assertEqual(found["downloads"], ["PLAYER.DAT", "PLAYER.OLD", "SAVE1.zip"])
        written = self.download("PLAYER.DAT")
        self.assertEqual(decode(written, 0, 90), 30)
        self.assertEqual([i for i in range(len(former)) if written[i] != former[i]], [31])
        self.assertEqual(self.download("PLAYER.OLD"), former)
        unpacked = tempfile.mkdtemp(prefix="tamberlyx-ff-unpacked-")
        self.addCleanup(shutil.rmtree, unpacked, True)
        shutil.copytree(self.game, unpacked, dirs_exist_ok=True)
        with zipfile.ZipFile(os.path.join(self.downloads, "SAVE1.zip")) as archive:
            self.assertIsNone(archive.testzip())
            self.assertEqual(archive.namelist(), ["SAVE1/PLAYER.DAT", "SAVE1/PLAYER.OLD"])
            archive.extractall(unpacked)
        for name, expected in (("PLAYER.DAT", written), ("PLAYER.OLD", former)):
            with open(os.path.join(unpacked, "SAVE1", name), "rb") as f:
                self.assertEqual(f.read(), expected, name)
        self.assertEqual(sorted(os.listdir(unpacked)), sorted(os.listdir(self.game)))
        self.assertEqual(found["told"][:2], ["Saved position 1.", "SAVE1.zip is ready to download."])
        self.assertFalse(found["leaveAtMenu"])
        self.assertEqual(found["leaveWithEdit"], "asked")
        self.assertEqual(found["leaveWithDownloads"], "asked")
        self.assertFalse(found["leaveAtEnd"])
        self.assertEqual(found["afterTab"], "sound")
        self.assertEqual(found["endWords"], "The program has ended.")
        self.expect_no_request_but_the_page(found)

    def test_a_phone_types_the_typical_run_by_taps_alone(self):
        former = self.game_file("SAVE1", "PLAYER.DAT")
        found = self.drive("touch")
        self.assertEqual(found["keysBeforeTouch"], [])
        page_width, view_width, shown_right, inside, row_height = found["fits"]
        self.assertEqual(view_width, 390)
        self.assertLessEqual(page_width, view_width)
        # The screen is shown in a view as wide as the phone, its rows readable.
        self.assertLessEqual(shown_right, view_width)
        self.assertGreaterEqual(row_height, 14)
        self.assertTrue(inside)
        self.assertEqual(found["keys"][0], ["Any key"])
        self.assertEqual(found["keys"][1], ["1", "2", "3", "4", "Q"])
        self.assertEqual(found["keys"][2], ["Y", "N"])
        self.assertEqual(found["keys"][3], [chr(c) for c in range(65, 88)] + ["Esc"])
        self.assertEqual(found["keys"][4], list("1234567890") + ["Backspace", "Enter", "Esc"])
        # The cursor blinks at the number field: lit and dark.
        self.assertEqual(found["cursorPictures"], 2)
        self.assertEqual(found["keys"][8], ["Y", "N"])
        self.assertEqual(found["status"], "0")
        with zipfile.ZipFile(os.path.join(self.downloads, "SAVE1.zip")) as archive:
            written = archive.read("SAVE1/PLAYER.DAT")
            self.assertEqual(archive.read("SAVE1/PLAYER.OLD"), former)
        self.assertEqual(decode(written, 0, 90), 30)
        self.expect_no_request_but_the_page(found)

    def game_file(self, *parts):
        with open(os.path.join(self.game, *parts), "rb") as f:
            return f.read()


if __name__ == "__main__":
    unittest.main()
