"""The history of saves in the page's own storage (the origin's private file
system): each save keeps the PLAYER.DAT it replaced, per game folder by its
name, the newest 100 of each position; the page lists them and restores one;
where the browser gives the page no storage, the page says it keeps none."""
import base64
import datetime
import unittest

from selenium.webdriver.common.by import By

from harness import MENU_PROMPT, decode, reach_save_question
from web_harness import WebPane, WebTestCase

HISTORY = "Tamberlyx history"


def history_folder_name(game_folder):
    """The history folder's name for a game folder: its last part, a hyphen and
    the FNV-1a hash of the whole name in sixteen hex digits."""
    value = 14695981039346656037
    for byte in game_folder.encode():
        value = ((value ^ byte) * 1099511628211) % (1 << 64)
    return "%s-%016x" % (game_folder.rsplit("/", 1)[-1], value)


def tokyo_time(name):
    """A kept copy's time (its file name begins with the UTC stamp
    20270104T163158.498Z) as a German reader in Tokyo writes it."""
    when = datetime.datetime.strptime(name[:15], "%Y%m%dT%H%M%S").replace(tzinfo=datetime.timezone.utc)
    return (when + datetime.timedelta(hours=9)).strftime("%d.%m.%Y, %H:%M:%S")


class WebHistoryTest(WebTestCase):
    def kept(self, position):
        """The kept copies of `position` of the game folder "game": {name: bytes}."""
        files = self.run_script("""
            const [history, folder, save] = args;
            let handle = await navigator.storage.getDirectory();
            try {
              for (const part of [history, folder, save]) handle = await handle.getDirectoryHandle(part);
            } catch (error) { return {}; }
            const files = {};
            for await (const [name, file] of handle.entries()) {
              const bytes = new Uint8Array(await (await file.getFile()).arrayBuffer());
              let text = ''; for (const b of bytes) text += String.fromCharCode(b);
              files[name] = btoa(text);
            }
            return files;""", HISTORY, history_folder_name("/game"), "save%d" % position)
        return {name: base64.b64decode(data) for name, data in files.items()}

    def list_copies(self):
        """Lists the kept copies in the page: the headings' and the items' words."""
        self.driver.execute_script("document.getElementById('history-copies').replaceChildren();")
        self.driver.find_element(By.ID, "history-list").click()
        pane = WebPane(self.driver, lambda: None)
        pane.wait_for(lambda: self.driver.find_elements(By.CSS_SELECTOR, "#history-copies h3"), "the list")
        return [element.text for element in self.driver.find_elements(By.CSS_SELECTOR, "#history-copies h3, #history-copies li")]

    def test_each_save_keeps_the_file_it_replaced_and_the_page_restores_it(self):
        # The player's own time zone and language: Tokyo, German.
        self.driver.execute_cdp_cmd("Emulation.setTimezoneOverride", {"timezoneId": "Asia/Tokyo"})
        self.driver.execute_cdp_cmd("Emulation.setLocaleOverride", {"locale": "de-DE"})
        former = self.game_file("SAVE1", "PLAYER.DAT")
        pane = self.start_at_menu()
        self.assertIn("keeps the PLAYER.DAT it replaces", self.driver.find_element(By.ID, "history-note").text)
        self.assertIn("Position 1", self.list_copies()[0])
        self.assertEqual(self.list_copies()[1], "no kept copies")
        self.driver.find_element(By.ID, "screen").click()
        for value in ("30", "31"):
            reach_save_question(pane, value=value)
            pane.keys("y")
            pane.wait_row(9, MENU_PROMPT)
        kept = self.kept(1)
        self.assertEqual(len(kept), 2)
        oldest, newest = sorted(kept)
        self.assertEqual(kept[oldest], former)
        self.assertEqual(decode(kept[newest], 0, 90), 30)
        lines = self.list_copies()
        self.assertTrue(lines[1].startswith(tokyo_time(newest)) and "Strength 30 (now 31)" in lines[1], lines)
        self.assertTrue(lines[2].startswith(tokyo_time(oldest)) and "Strength 22 (now 31)" in lines[2], lines)
        self.assertEqual(lines[3:5], ["Position 2: " + lines[3].split(": ", 1)[1], "no kept copies"])
        restore = self.driver.find_elements(By.CSS_SELECTOR, "#history-copies button")[1]
        self.assertIn(tokyo_time(oldest), restore.get_attribute("aria-label"))
        restore.click()
        pane.wait_for(lambda: "Restored" in self.driver.find_element(By.ID, "history-said").text, "the restore")
        self.assertIn("Strength 31 -> 22", self.driver.find_element(By.ID, "history-said").text)
        # The restore kept the file it replaced too.
        self.assertEqual(len(self.kept(1)), 3)
        self.driver.find_element(By.ID, "screen").click()
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)
        self.assertEqual(self.game_file("SAVE1", "PLAYER.DAT"), former)
        self.assertEqual(decode(self.game_file("SAVE1", "PLAYER.OLD"), 0, 90), 31)

    def test_a_position_keeps_the_newest_100(self):
        former = self.game_file("SAVE1", "PLAYER.DAT")
        self.load()
        self.lay_game_folder()
        # 100 copies from 2020, laid as earlier saves of this game folder left them.
        self.run_script("""
            const [history, folder] = args;
            let handle = await (await navigator.storage.getDirectory()).getDirectoryHandle(history, {create: true});
            handle = await handle.getDirectoryHandle(folder, {create: true});
            const write = async (dir, name, bytes) => {
              const w = await (await dir.getFileHandle(name, {create: true})).createWritable();
              await w.write(bytes); await w.close();
            };
            await write(handle, 'game-folder', new TextEncoder().encode('/game\\n'));
            const save = await handle.getDirectoryHandle('save1', {create: true});
            for (let i = 0; i < 100; ++i) {
              const stamp = '202001' + String(1 + Math.floor(i / 24)).padStart(2, '0') + 'T'
                + String(i % 24).padStart(2, '0') + '0000.000Z';
              await write(save, stamp + '.dat', new Uint8Array([i]));
            }""", HISTORY, history_folder_name("/game"))
        self.assertEqual(len(self.kept(1)), 100)
        pane = self.open_game_folder()
        pane.keys("Space")
        pane.wait_row(9, MENU_PROMPT)
        reach_save_question(pane)
        pane.keys("y")
        pane.wait_row(9, MENU_PROMPT)
        kept = self.kept(1)
        self.assertEqual(len(kept), 100)
        self.assertNotIn("20200101T000000.000Z.dat", kept)
        self.assertIn("20200101T010000.000Z.dat", kept)
        self.assertEqual(kept[max(kept)], former)

    def test_a_browser_without_storage_for_the_page_says_it_keeps_none(self):
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
            "source": "delete StorageManager.prototype.getDirectory;"})
        self.load(hide_picker=True)
        self.driver.find_element(By.ID, "upload").send_keys(self.game)
        pane = WebPane(self.driver, lambda: None)
        pane.wait_row(24, "Press a Key to Continue...")
        self.assertEqual(self.driver.find_element(By.ID, "history-note").text,
                         "This browser gives the page no storage of its own: it keeps no copies of the files a save replaces.")
        self.assertFalse(self.driver.find_element(By.ID, "history-list").is_displayed())
        pane.keys("Space")
        pane.wait_row(9, MENU_PROMPT)
        reach_save_question(pane)
        pane.keys("y")
        pane.wait_row(9, MENU_PROMPT)
        self.assertTrue(self.driver.find_element(By.LINK_TEXT, "Download SAVE1.zip").is_displayed())


if __name__ == "__main__":
    unittest.main()
