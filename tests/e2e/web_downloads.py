"""The page where the browser cannot write to a folder (no folder picker, as
in Firefox and Safari): the folder comes as an upload, and a save offers the
new PLAYER.DAT and PLAYER.OLD as downloads; and no request leaves the page."""
import os
import shutil
import tempfile
import unittest
import zipfile

from selenium.webdriver.common.by import By

from harness import MENU_PROMPT, decode, reach_save_question
from web_harness import PAGE, WebPane, WebTestCase


class WebDownloadsTest(WebTestCase):
    def file_links(self):
        """The links of the files one by one, without the zips."""
        return [link for link in self.driver.find_elements(By.CSS_SELECTOR, "#download-files a")
                if not link.text.endswith(".zip")]

    def upload_game_folder(self, url=None):
        self.load(hide_picker=True, url=url)
        self.assertEqual(self.driver.execute_script("return typeof window.showDirectoryPicker;"), "undefined")
        self.assertIn("cannot write to a folder", self.driver.find_element(By.ID, "edit-mode").text)
        self.driver.find_element(By.ID, "upload").send_keys(self.game)
        pane = WebPane(self.driver, lambda: None)
        pane.wait_row(24, "Press a Key to Continue...")
        pane.keys("Space")
        pane.wait_row(9, MENU_PROMPT)
        return pane

    def test_a_save_offers_both_files_and_claims_nothing_written(self):
        former = self.game_file("SAVE1", "PLAYER.DAT")
        pane = self.upload_game_folder()
        self.assertFalse(self.driver.find_element(By.ID, "downloads").is_displayed())
        reach_save_question(pane)
        pane.keys("y")
        pane.wait_row(9, MENU_PROMPT)
        offer = self.driver.find_element(By.ID, "downloads")
        self.assertTrue(offer.is_displayed())
        self.assertIn("cannot write to your game folder", offer.text)
        self.assertIn("The folder SAVE1:", offer.text)
        links = self.driver.find_elements(By.CSS_SELECTOR, "#download-files a")
        self.assertEqual([link.text for link in links],
                         ["Download SAVE1.zip", "Download PLAYER.DAT of SAVE1", "Download PLAYER.OLD of SAVE1"])
        for link in self.file_links():
            link.click()
        self.wait_for_downloads(["PLAYER.DAT", "PLAYER.OLD"])
        with open(os.path.join(self.downloads, "PLAYER.DAT"), "rb") as f:
            written = f.read()
        with open(os.path.join(self.downloads, "PLAYER.OLD"), "rb") as f:
            self.assertEqual(f.read(), former)
        self.assertEqual(decode(written, 0, 90), 30)
        self.assertEqual([i for i in range(len(former)) if written[i] != former[i]], [31])
        # The uploaded copy is the one the page edits: the disk is untouched.
        self.assertEqual(self.game_file("SAVE1", "PLAYER.DAT"), former)
        self.assertEqual(self.names_in("SAVE1"), ["DESC", "PLAYER.DAT"])

    def test_after_several_saves_the_downloads_hold_the_last_save_and_the_disks_own_file(self):
        former = self.game_file("SAVE1", "PLAYER.DAT")
        pane = self.upload_game_folder()
        for value in ("30", "31", "40"):
            reach_save_question(pane, value=value)
            pane.keys("y")
            pane.wait_row(9, MENU_PROMPT)
        for link in self.driver.find_elements(By.CSS_SELECTOR, "#download-files a"):
            link.click()
        self.wait_for_downloads(["PLAYER.DAT", "PLAYER.OLD", "SAVE1.zip"])
        with zipfile.ZipFile(os.path.join(self.downloads, "SAVE1.zip")) as archive:
            zipped = {name: archive.read(name) for name in archive.namelist()}
        for name, saved in (("one by one", self.downloaded("PLAYER.DAT")), ("in the zip", zipped["SAVE1/PLAYER.DAT"])):
            with self.subTest(name):
                # Each save read what the one before wrote.
                self.assertEqual(decode(saved, 0, 90), 40)
        # PLAYER.OLD is what the player's disk holds as PLAYER.DAT, the file
        # that unpacking the zip puts aside, not a save that never reached it.
        self.assertEqual(self.downloaded("PLAYER.OLD"), former)
        self.assertEqual(zipped["SAVE1/PLAYER.OLD"], former)
        # The kept copies speak of the disk's PLAYER.DAT too.
        self.driver.find_element(By.ID, "history-list").click()
        pane.wait_for(lambda: len(self.driver.find_elements(By.CSS_SELECTOR, "#history-copies li")) > 3, "the list")
        copies = [item.text for item in self.driver.find_elements(By.CSS_SELECTOR, "#history-copies li")][:3]
        for copy, words in zip(copies, ("Strength 31 (now 22)", "Strength 30 (now 22)", "the same as now")):
            self.assertIn(words, copy)
        self.assertEqual(self.game_file("SAVE1", "PLAYER.DAT"), former)

    def downloaded(self, name):
        with open(os.path.join(self.downloads, name), "rb") as f:
            return f.read()

    def test_saves_of_two_positions_are_both_offered(self):
        pane = self.upload_game_folder()
        for position in "21":
            reach_save_question(pane, position=position)
            pane.keys("y")
            pane.wait_row(9, MENU_PROMPT)
        titles = [title.text for title in self.driver.find_elements(By.CSS_SELECTOR, "#download-files h3")]
        self.assertEqual(titles, ["The folder SAVE1:", "The folder SAVE2:"])
        self.assertEqual([link.text for link in self.file_links()],
                         ["Download PLAYER.DAT of SAVE1", "Download PLAYER.OLD of SAVE1",
                          "Download PLAYER.DAT of SAVE2", "Download PLAYER.OLD of SAVE2"])

    def test_each_folders_zip_unpacks_over_the_game_folder_in_its_own_spelling(self):
        # The second save folder as a player's copy may spell it.
        os.rename(os.path.join(self.game, "SAVE2"), os.path.join(self.game, "Save2"))
        before = {name: self.game_file(name, "PLAYER.DAT") for name in ("SAVE1", "Save2")}
        pane = self.upload_game_folder()
        for position, value in (("1", "30"), ("2", "41")):
            reach_save_question(pane, position=position, value=value)
            pane.keys("y")
            pane.wait_row(9, MENU_PROMPT)
        for name in ("SAVE1.zip", "Save2.zip"):
            self.driver.find_element(By.LINK_TEXT, "Download " + name).click()
        self.wait_for_downloads(["SAVE1.zip", "Save2.zip"])
        unpacked = tempfile.mkdtemp(prefix="tamberlyx-unpacked-")
        self.addCleanup(shutil.rmtree, unpacked, True)
        shutil.copytree(self.game, unpacked, dirs_exist_ok=True)
        for folder, value, name in (("SAVE1", 30, "SAVE1.zip"), ("Save2", 41, "Save2.zip")):
            with self.subTest(name), zipfile.ZipFile(os.path.join(self.downloads, name)) as archive:
                self.assertIsNone(archive.testzip())
                self.assertEqual(archive.namelist(), [folder + "/PLAYER.DAT", folder + "/PLAYER.OLD"])
                self.assertEqual({i.compress_type for i in archive.infolist()}, {zipfile.ZIP_STORED})
                archive.extractall(unpacked)
                with open(os.path.join(unpacked, folder, "PLAYER.DAT"), "rb") as f:
                    written = f.read()
                with open(os.path.join(unpacked, folder, "PLAYER.OLD"), "rb") as f:
                    self.assertEqual(f.read(), before[folder])
                if folder == "SAVE1":
                    self.assertEqual(decode(written, 0, 90), value)
                self.assertEqual([i for i in range(len(written)) if written[i] != before[folder][i]], [31])
                self.assertEqual(sorted(os.listdir(os.path.join(unpacked, folder))), ["DESC", "PLAYER.DAT", "PLAYER.OLD"])
        # Nothing else of the game folder changed, and nothing came beside it.
        self.assertEqual(sorted(os.listdir(unpacked)), sorted(os.listdir(self.game)))
        for folder in ("SAVE3", "SAVE4"):
            if os.path.isdir(os.path.join(self.game, folder)):
                self.assertEqual(sorted(os.listdir(os.path.join(unpacked, folder))), self.names_in(folder))

    def test_the_page_opened_from_the_disk_runs(self):
        pane = self.upload_game_folder(url="file://" + os.path.abspath(PAGE))
        pane.keys("1")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        self.assertEqual(self.server.requests, [])

    def test_no_request_leaves_the_page(self):
        pane = self.upload_game_folder()
        reach_save_question(pane)
        pane.keys("y")
        pane.wait_row(9, MENU_PROMPT)
        for link in self.driver.find_elements(By.CSS_SELECTOR, "#download-files a"):
            link.click()
        self.wait_for_downloads(["PLAYER.DAT", "PLAYER.OLD", "SAVE1.zip"])
        self.driver.find_element(By.ID, "screen").click()
        blocked = self.driver.execute_async_script(
            "const done = arguments[0];"
            "fetch('http://127.0.0.1:%d/asked').then(() => done('fetched'), () => done('blocked'));"
            % self.server.port)
        self.assertEqual(blocked, "blocked")
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)
        # The browser's own pages (chrome://, the new tab's) are not the page's.
        network = [url for url in self.network_requests() if url.split(":")[0] in ("http", "https", "ws", "wss")]
        self.assertEqual(network, [self.url])
        self.assertEqual(self.server.requests, ["/tamberlyx.html"])


if __name__ == "__main__":
    unittest.main()
