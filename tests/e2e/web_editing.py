"""The page in Chromium on a game folder edited in place: the typical run,
the error dialogues, calibration, keys that do nothing, a failed save, the
game saving meanwhile, the wrong folder, the end and a new start."""
import os
import time
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import FAILURE, MENU_PROMPT, TIME_LIMIT, reach_save_question
from scenarios import SharedScenarios
from web_harness import REFUSING_WRITES, WITHOUT_MOVE, WebTestCase, wrapped_folder


# A folder handle whose new files never finish closing, as a save looks to
# the page when the page goes away in the middle of it.
STALLED_CLOSE = wrapped_folder("""(file) => ({kind: file.kind, name: file.name, real: file,
      getFile: () => file.getFile(), move: (folder, name) => file.move(folder.real || folder, name),
      createWritable: async (options) => {
        const writable = await file.createWritable(options);
        return {write: (bytes) => writable.write(bytes), abort: () => writable.abort(),
                close: () => { window.closeStalled = true; return new Promise(() => {}); }};
      }})""")


class WebEditingTest(SharedScenarios, WebTestCase):
    def expect_restored(self, pane):
        # A page has no terminal modes: the program's end leaves the page as it is.
        pass

    def window_title(self, pane):
        return self.driver.title

    def expect_bell(self, pane):
        # The page's bell is a sound, or a flash with sound off (its own test).
        pass

    def test_alt_combinations_and_function_keys_do_nothing(self):
        # Alt+Q, Alt+1 and Alt+Esc would quit, open a position or leave if
        # they acted as the keys they are held with.
        pane = self.start_at_menu()
        for modifier, key in [(Keys.ALT, "q"), (Keys.ALT, "1"), (Keys.ALT, "Escape"), (Keys.SHIFT, "F1"),
                              (Keys.CONTROL, "Left"), (Keys.CONTROL, "F2")]:
            pane.chord(modifier, key)
        pane.keys("F1", "F5", "F10", "F12", "Up", "PPage", "IC")
        pane.keys("4")
        pane.wait_row(11, "Save Position 4 is not in use.")
        self.assertEqual(pane.row(9), MENU_PROMPT + " 4")
        pane.keys("x", "q")
        self.assertEqual(pane.exit_status(), 0)

    def test_a_paste_types_digits_into_the_number_field_only(self):
        pane = self.start_at_menu()
        paste = ("document.dispatchEvent(new ClipboardEvent('paste', {clipboardData: (() => {"
                 " const d = new DataTransfer(); d.setData('text/plain', arguments[0]); return d; })()}));")
        self.driver.execute_script(paste, "1q")
        pane.keys("1")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        pane.keys("y", "a")
        pane.wait_row(22, "Enter a new value for Strength [ 22 ]:")
        self.driver.execute_script(paste, "4x2\n")
        pane.wait_row(22, "Enter a new value for Strength [ 22 ]: 42")
        pane.keys("Enter")
        pane.wait_row(1, "A. Strength         42                 M. Casting           11")

    def test_a_frame_redraws_only_the_rows_that_changed(self):
        pane = self.start_at_menu()
        self.driver.execute_script("""
            window.changed = new Set();
            const rows = Array.from(document.querySelectorAll('#screen .row'));
            new MutationObserver((records) => records.forEach((r) => {
              const row = rows.indexOf(r.target.nodeType === Node.TEXT_NODE ? r.target.parentNode : r.target);
              if (row >= 0) changed.add(row + 1);
            })).observe(document.getElementById('screen'), {subtree: true, childList: true, characterData: true});""")
        pane.keys("4")
        pane.wait_row(11, "Save Position 4 is not in use.")
        self.assertEqual(sorted(self.driver.execute_script("return Array.from(changed);")), [9, 11, 12])

    def test_the_cursor_blinks_at_the_number_field_then_stays_lit(self):
        pane = self.start_at_menu()
        pane.keys("1")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        pane.keys("y", "a")
        pane.wait_row(22, "Enter a new value for Strength [ 22 ]:")
        box = self.driver.execute_script(
            "const r = document.getElementById('cursor').getBoundingClientRect();"
            "return {x: r.x - 2, y: r.y - 2, width: r.width + 4, height: r.height + 4, scale: 1};")
        def pictures():
            shots = []
            for _ in range(8):
                shots.append(self.driver.execute_cdp_cmd("Page.captureScreenshot", {"clip": box})["data"])
                time.sleep(0.2)
            return shots

        # Lit and dark, and nothing else, over three half-second phases and more.
        blinking = pictures()
        self.assertEqual(len(set(blinking)), 2)
        # 10 s after it last moved, it stays lit.
        pane.wait_for(lambda: "blinking" not in self.driver.find_element(By.ID, "cursor").get_attribute("class"),
                      "the blink to end", 10 + TIME_LIMIT)
        steady = pictures()
        self.assertEqual(len(set(steady)), 1)
        self.assertIn(steady[0], blinking)
        pane.keys("Escape")
        pane.wait_row(24, "Entry aborted... Press a Key to Continue...")
        self.assertFalse(pane.cursor()[2])

    def test_the_bell_flashes_the_screen_when_sound_is_off(self):
        pane = self.start_at_menu()
        self.driver.find_element(By.ID, "sound").click()
        self.assertNotIn("flash", self.driver.find_element(By.ID, "screen").get_attribute("class"))
        pane.keys("1")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        self.assertIn("flash", self.driver.find_element(By.ID, "screen").get_attribute("class"))

    def test_ctrl_c_ends_the_program_with_nothing_saved(self):
        former = self.game_file("SAVE1", "PLAYER.DAT")
        pane = self.start_at_menu()
        reach_save_question(pane)
        pane.chord(Keys.CONTROL, "c")
        self.assertEqual(pane.exit_status(), 130)
        self.assertEqual(pane.end_words(), "Ended with Ctrl+C; nothing was saved.")
        self.assertEqual(pane.end_message(), "")
        self.assertEqual(self.game_file("SAVE1", "PLAYER.DAT"), former)
        self.assertEqual(self.names_in("SAVE1"), ["DESC", "PLAYER.DAT"])

    def test_ctrl_c_with_text_selected_copies_it_and_the_program_goes_on(self):
        pane = self.start_at_menu()
        self.driver.execute_script("getSelection().selectAllChildren(document.getElementById('screen'));")
        pane.chord(Keys.CONTROL, "c")
        pane.keys("4")
        pane.wait_row(11, "Save Position 4 is not in use.")
        self.assertFalse(pane.ended())

    def test_a_folder_that_refuses_writes_keeps_the_former_file(self):
        former = self.game_file("SAVE1", "PLAYER.DAT")
        pane = self.start_at_menu(wrapper=REFUSING_WRITES)
        reach_save_question(pane)
        pane.keys("y")
        pane.wait_row(2, FAILURE)
        self.assertEqual(pane.row(3), "PLAYER.DAT is as it was; nothing was saved.")
        self.assertEqual(pane.row(4), "Cause: writing the new file: Permission denied.")
        self.assertEqual(pane.row(5), "Press a Key to Continue...")
        pane.keys("x")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)
        self.assertEqual(self.game_file("SAVE1", "PLAYER.DAT"), former)
        self.assertEqual(self.names_in("SAVE1"), ["DESC", "PLAYER.DAT"])

    def test_a_browser_that_cannot_move_files_still_saves_in_one_step(self):
        former = self.game_file("SAVE1", "PLAYER.DAT")
        pane = self.start_at_menu(wrapper=WITHOUT_MOVE)
        reach_save_question(pane)
        pane.keys("y")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)
        written = self.game_file("SAVE1", "PLAYER.DAT")
        self.assertEqual(self.game_file("SAVE1", "PLAYER.OLD"), former)
        self.assertEqual([i for i in range(len(former)) if written[i] != former[i]], [31])
        self.assertEqual(self.names_in("SAVE1"), ["DESC", "PLAYER.DAT", "PLAYER.OLD"])

    def test_a_save_waits_for_another_pages_save_of_the_folder_and_then_gives_up(self):
        former = self.game_file("SAVE1", "PLAYER.DAT")
        pane = self.start_at_menu()
        reach_save_question(pane)
        editor = self.driver.current_window_handle
        self.driver.switch_to.new_window("tab")
        self.driver.get(self.url)
        # Another page of this origin in the middle of a save of the same folder.
        self.run_script("await new Promise((granted) => navigator.locks.request('tamberlyx game/SAVE1', () => {"
                        " granted(); return new Promise((release) => { window.release = release; }); }));")
        self.driver.switch_to.window(editor)
        pane.keys("y")
        pane.wait_row(4, "Cause: another save of this position did not end.")
        self.assertEqual(pane.row(3), "PLAYER.DAT is as it was; nothing was saved.")
        pane.keys("x")
        pane.wait_row(9, MENU_PROMPT)
        # The refused save let go of its lock: only the other page's is held.
        self.assertEqual(self.driver.execute_script(
            "return navigator.locks.query().then((s) => s.held.filter((l) => l.name === 'tamberlyx game/SAVE1').length);"), 1)
        self.driver.switch_to.window(self.driver.window_handles[1])
        self.driver.execute_script("window.release();")
        self.driver.switch_to.window(editor)
        reach_save_question(pane)
        pane.keys("y")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)
        self.assertEqual(self.game_file("SAVE1", "PLAYER.OLD"), former)
        self.assertEqual(self.names_in("SAVE1"), ["DESC", "PLAYER.DAT", "PLAYER.OLD"])

    def test_two_saves_keep_the_one_before_each_as_the_backup(self):
        former = self.game_file("SAVE1", "PLAYER.DAT")
        pane = self.start_at_menu()
        reach_save_question(pane, value="30")
        pane.keys("y")
        pane.wait_row(9, MENU_PROMPT)
        reach_save_question(pane, value="31")
        pane.keys("y")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)
        first = bytearray(former)
        first[31] = former[31] ^ (30 ^ 22)
        second = bytearray(former)
        second[31] = former[31] ^ (31 ^ 22)
        self.assertEqual(self.game_file("SAVE1", "PLAYER.OLD"), bytes(first))
        self.assertEqual(self.game_file("SAVE1", "PLAYER.DAT"), bytes(second))
        self.assertEqual(self.names_in("SAVE1"), ["DESC", "PLAYER.DAT", "PLAYER.OLD"])

    def test_what_a_save_left_at_a_reload_goes_when_the_folder_is_next_opened(self):
        former = self.game_file("SAVE1", "PLAYER.DAT")
        self.load()
        self.lay_game_folder()
        # A file the page's save leaves behind, from an earlier reload, and
        # one of the player's own with a name like it.
        self.write_game_file("SAVE2/TLXQ0A9Z.TMP", b"left")
        self.write_game_file("SAVE2/TLXNOTES.TXT", b"mine")
        pane = self.open_game_folder(wrapper=STALLED_CLOSE)
        pane.keys("Space")
        pane.wait_row(9, MENU_PROMPT)
        reach_save_question(pane)
        pane.keys("y")
        stalled = lambda: [name for name in self.folder_names("SAVE1") if name.upper().startswith("TLX")]
        pane.wait_for(lambda: stalled() and self.driver.execute_script("return window.closeStalled === true;"),
                      "the save to stall at its new file")
        self.driver.refresh()
        self.assertNotEqual(stalled(), [])
        self.open_game_folder()
        self.assertEqual(self.folder_names("SAVE1"), ["DESC", "PLAYER.DAT"])
        self.assertEqual(self.folder_names("SAVE2"), ["DESC", "PLAYER.DAT", "TLXNOTES.TXT"])
        pane.keys("Space")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)
        self.assertEqual(self.game_file("SAVE1", "PLAYER.DAT"), former)

    def folder_names(self, folder):
        """The names in the private file system's game/`folder`, sorted."""
        return sorted(self.run_script("""
            let handle = await (await navigator.storage.getDirectory()).getDirectoryHandle('game');
            handle = await handle.getDirectoryHandle(arguments[0]);
            const names = [];
            for await (const [name] of handle.entries()) names.push(name);
            return names;""".replace("arguments[0]", "args[0]"), folder))

    def test_a_save_folder_picked_is_refused_with_the_command_lines_hint(self):
        self.load()
        self.lay_game_folder()
        pane = self.open_game_folder(name="game/SAVE1", expect_screen=False)
        self.assertEqual(pane.exit_status(), 1)
        self.assertEqual(pane.end_message(), "tamberlyx: '/SAVE1' is a save folder: choose the folder above it,"
                         " the one that holds SAVE1 to SAVE4.")
        self.assertNotIn("status", pane.end_words())
        self.assertFalse(self.driver.find_element(By.ID, "screen").is_displayed())
        # The refusal and nothing else: no kept copies of a "game folder" SAVE1.
        self.assertFalse(self.driver.find_element(By.ID, "history").is_displayed())

    def test_a_folder_without_save_folders_is_refused_in_the_command_lines_words(self):
        os.mkdir(os.path.join(self.game, "MAPS"))
        with open(os.path.join(self.game, "MAPS", "LEV.ARK"), "wb") as out:
            out.write(b"map")
        self.load()
        self.lay_game_folder()
        pane = self.open_game_folder(name="game/MAPS", expect_screen=False)
        self.assertEqual(pane.exit_status(), 1)
        self.assertEqual(pane.end_message(),
                         "tamberlyx: '/MAPS' is not the game's folder: it holds none of SAVE1 to SAVE4.")
        self.assertEqual(pane.end_words(), "The program has ended; the lines above say why.")

    def test_a_folder_that_holds_the_game_folder_is_refused_with_its_name(self):
        inner = os.path.join(self.game, "UnderWorld")
        names = os.listdir(self.game)
        os.mkdir(inner)
        for name in names:
            os.rename(os.path.join(self.game, name), os.path.join(inner, name))
        self.load()
        self.lay_game_folder()
        pane = self.open_game_folder(expect_screen=False)
        self.assertEqual(pane.exit_status(), 1)
        self.assertEqual(pane.end_message(),
                         "tamberlyx: '/game' is not the game's folder, but the folder '/game/UnderWorld' in it is.")

    def test_quitting_shows_the_farewell_and_a_new_start_reads_the_folder_again(self):
        pane = self.start_at_menu()
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)
        self.assertIn("Thank you", pane.text())
        self.assertTrue(self.driver.find_element(By.ID, "screen").is_displayed())
        self.driver.find_element(By.ID, "again").click()
        self.assertTrue(self.driver.find_element(By.ID, "open").is_displayed())
        pane = self.open_game_folder()
        pane.keys("Space")
        pane.wait_row(9, MENU_PROMPT)


if __name__ == "__main__":
    unittest.main()
