"""The page on the devices it meets in Chromium: a desktop with a mouse, a
phone and a tablet with touch (what shows, that the screen fits, the typical
run by taps alone); the keyboard alone (the Tab order, the focus shown, the
screen's name and its prompt for a screen reader); and leaving the page with
work not yet saved."""
import shutil
import subprocess
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import ATTRIBUTE_PROMPT, MENU_PROMPT, SAVE_QUESTION, TIME_LIMIT, decode, reach_save_question
from web_harness import NODE, SAMPLE, WebPane, WebTestCase

# Width, height, touch, and whether the screen shows whole (a phone held
# upright shows rows of a readable height, the screen panned in its view).
VIEWPORTS = [
    ("a desktop with a mouse", 1366, 768, False, True),
    ("a phone", 390, 844, True, False),
    ("a tablet", 768, 1024, True, True),
    ("the narrowest phone", 320, 640, True, False),
]

# Phones upright and on their side, and a tablet: width, height, and the
# least height of a row of the screen there.
HANDHELDS = [
    ("a phone upright", 390, 844, 14),
    ("a small phone upright", 360, 640, 14),
    ("a phone on its side", 844, 390, 14),
    ("a tablet upright", 820, 1180, 14),
]

# The keys the program asks for at each screen of the typical run, as the
# buttons show them, and the button tapped there.
TYPICAL_TAPS = [
    (24, "Press a Key to Continue...", ["Any key"], "Any key"),
    (9, MENU_PROMPT, ["1", "2", "3", "4", "Q"], "1"),
    (21, "Please type [Y]es or [N]o:", ["Y", "N"], "Y"),
    (20, "Please choose an attribute [A..W] or [ESC] to quit:", [chr(c) for c in range(65, 88)] + ["Esc"], "A"),
    (22, "Enter a new value for Strength [ 22 ]:",
     ["1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "Backspace", "Enter", "Esc"], "3"),
    (22, "Enter a new value for Strength [ 22 ]: 3", None, "0"),
    (22, "Enter a new value for Strength [ 22 ]: 30", None, "Enter"),
    (20, "Please choose an attribute [A..W] or [ESC] to quit:", None, "Esc"),
    (1, "Do you wish to save your new attribute settings [Y/N]?", ["Y", "N"], "Y"),
    (9, MENU_PROMPT, ["1", "2", "3", "4", "Q"], "Q"),
]


class WebDevicesTest(WebTestCase):
    def emulate(self, width, height, touch):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 2 if touch else 1, "mobile": touch})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5})

    def key_buttons(self):
        return [b.text for b in self.driver.find_elements(By.CSS_SELECTOR, "#touch-keys button") if b.is_displayed()]

    def tap(self, label, scroll=True):
        """Taps the key button `label` with a finger: touch events at its
        middle, scrolled into view first unless not `scroll`."""
        button = next(b for b in self.driver.find_elements(By.CSS_SELECTOR, "#touch-keys button") if b.text == label)
        x, y = self.driver.execute_script(
            "if (arguments[1]) arguments[0].scrollIntoView({block: 'center'});"
            "const r = arguments[0].getBoundingClientRect();"
            "return [r.left + r.width / 2, r.top + r.height / 2];", button, scroll)
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def fits(self):
        """The page's width and its screen's right edge, against the viewport's width."""
        return self.driver.execute_script(
            "const s = document.getElementById('screen');"
            "return {page: document.documentElement.scrollWidth, view: innerWidth,"
            " shown: s.parentElement.getBoundingClientRect().right,"
            " right: s.getBoundingClientRect().right, inside: s.scrollWidth <= s.clientWidth};")

    def test_each_viewport_shows_the_screen_whole_and_touch_screens_type_by_taps_alone(self):
        for label, width, height, touch, whole in VIEWPORTS:
            with self.subTest(label):
                self.emulate(width, height, touch)
                former = self.game_file("SAVE1", "PLAYER.DAT")
                pane = self.start()
                fit = self.fits()
                self.assertLessEqual(fit["page"], fit["view"], fit)
                self.assertLessEqual(fit["shown"], fit["view"], fit)
                self.assertEqual(fit["right"] <= fit["view"], whole, fit)
                self.assertTrue(fit["inside"], fit)
                self.assertEqual(pane.row(24), "Press a Key to Continue...")
                if not touch:
                    self.assertFalse(self.driver.find_element(By.ID, "touch-keys").is_displayed())
                    self.assertEqual(self.key_buttons(), [])
                    pane.keys("Space")
                    pane.wait_row(9, MENU_PROMPT)
                    pane.keys("q")
                    self.assertEqual(pane.exit_status(), 0)
                    continue
                for row, text, keys, tapped in TYPICAL_TAPS:
                    pane.wait_row(row, text)
                    if keys is not None:
                        self.assertEqual(self.key_buttons(), keys, text)
                    size = self.driver.execute_script(
                        "const r = document.querySelector('#touch-keys button').getBoundingClientRect();"
                        "return [r.width, r.height];")
                    self.assertGreaterEqual(min(size), 44, text)
                    self.tap(tapped)
                self.assertEqual(pane.exit_status(), 0)
                self.assertEqual(self.key_buttons(), [])
                written = self.game_file("SAVE1", "PLAYER.DAT")
                self.assertEqual(decode(written, 0, 90), 30)
                self.assertEqual(self.game_file("SAVE1", "PLAYER.OLD"), former)
                self.lay_sample_game()

    def test_a_keyboard_types_into_the_program_after_a_tap(self):
        # A tablet with a keyboard: each row taps keys with a finger, then
        # types keys on the keyboard, at the number field; the field's text
        # after the taps, and the value the list shows at the end.
        cases = [
            ("Enter after a tapped digit takes the value", ["3"], "3", ["Enter"], 3),
            ("Space after a tapped digit types nothing", ["3"], "3", ["Space", "Enter"], 3),
            ("digits after a tapped digit follow it", ["3"], "3", ["1", "Enter"], 31),
            ("Enter after a tapped Backspace takes the digits left", ["4", "5", "Backspace"], "4", ["Enter"], 4),
        ]
        self.emulate(768, 1024, True)
        pane = self.start()
        self.tap("Any key")
        pane.wait_row(9, MENU_PROMPT)
        self.tap("1")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        self.tap("Y")
        pane.wait_row(20, ATTRIBUTE_PROMPT)
        current = 22
        for label, taps, field, keys, value in cases:
            with self.subTest(label):
                self.tap("A")
                asked = "Enter a new value for Strength [ %d ]:" % current
                pane.wait_row(22, asked)
                for key in taps:
                    self.tap(key)
                pane.wait_row(22, asked + " " + field)
                pane.keys(*keys)
                pane.wait_text("A. Strength         %d " % value)
                pane.wait_row(20, ATTRIBUTE_PROMPT)
                self.assertEqual(self.active(), "screen")
                current = value
        pane.keys("Escape")
        pane.wait_row(1, SAVE_QUESTION)
        self.tap("N")
        pane.wait_row(9, MENU_PROMPT)
        pane.keys("q")
        self.assertEqual(pane.exit_status(), 0)

    def in_view(self, row):
        """Where the screen's row `row`, the cursor's cell on it and the key
        buttons are, against the part of the page that shows."""
        return self.driver.execute_script("""
            const row = document.querySelectorAll('#screen .row')[arguments[0] - 1].getBoundingClientRect();
            const view = document.getElementById('screen').parentElement.getBoundingClientRect();
            const cursor = document.getElementById('cursor');
            const cell = row.width / 80;
            const column = Number(cursor.style.getPropertyValue('--column'));
            const keys = Array.from(document.querySelectorAll('#touch-keys button'), (b) => b.getBoundingClientRect());
            // A hidden cursor needs only the text before it in view.
            const end = cursor.hidden ? column : column + 1;
            return {row: [row.top, row.bottom], height: row.height, width: innerWidth, heightShown: innerHeight,
                    cursor: [row.left + Math.max(column - 1, 0) * cell, row.left + end * cell], view: [view.left, view.right],
                    keys: [Math.min(...keys.map((k) => k.top)), Math.max(...keys.map((k) => k.bottom)),
                           Math.min(...keys.map((k) => k.left)), Math.max(...keys.map((k) => k.right))]};""", row)

    def test_on_handhelds_the_prompt_and_its_keys_show_together_at_every_prompt(self):
        for label, width, height, least in HANDHELDS:
            with self.subTest(label):
                self.emulate(width, height, True)
                pane = self.start()
                for row, text, _, tapped in TYPICAL_TAPS:
                    pane.wait_row(row, text)
                    place = self.in_view(row)
                    self.assertGreaterEqual(place["height"], least, text)
                    # The prompt's row shows, above the keys where they lie across it.
                    top, bottom = place["row"]
                    keys_top, keys_bottom, keys_left, keys_right = place["keys"]
                    self.assertGreaterEqual(top, 0, (text, place))
                    self.assertLessEqual(bottom, place["heightShown"], (text, place))
                    self.assertGreaterEqual(keys_top, 0, (text, place))
                    self.assertLessEqual(keys_bottom, place["heightShown"] + 0.5, (text, place))
                    self.assertGreaterEqual(keys_left, 0, (text, place))
                    self.assertLessEqual(keys_right, place["width"], (text, place))
                    if keys_left < place["view"][1]:
                        self.assertLessEqual(bottom, keys_top, (text, place))
                    # The cursor's cell (the character before a hidden one) shows in the screen's view.
                    self.assertGreaterEqual(place["cursor"][0], place["view"][0] - 0.5, (text, place))
                    self.assertLessEqual(place["cursor"][1], place["view"][1] + 0.5, (text, place))
                    self.tap(tapped, scroll=False)
                self.assertEqual(pane.exit_status(), 0)
                self.assertEqual(decode(self.game_file("SAVE1", "PLAYER.DAT"), 0, 90), 30)
                self.lay_sample_game()

    def test_a_phone_zoomed_in_keeps_the_keys_at_the_bottom_of_what_shows(self):
        self.emulate(390, 844, True)
        pane = self.start()
        self.tap("Any key")
        pane.wait_row(9, MENU_PROMPT)
        for scale in (2, 1.5, 1):
            with self.subTest(scale=scale):
                self.driver.execute_cdp_cmd("Emulation.setPageScaleFactor", {"pageScaleFactor": scale})
                pane.wait_for(lambda: self.driver.execute_script("return visualViewport.scale;") == scale, "the zoom")
                shown = lambda: self.driver.execute_script("""
                    const k = document.getElementById('touch-keys').getBoundingClientRect();
                    const v = visualViewport;
                    return [k.bottom - (v.offsetTop + v.height), k.left - v.offsetLeft, k.width * v.scale];""")
                pane.wait_for(lambda: abs(shown()[0]) < 1 and abs(shown()[1]) < 1, "the keys at the bottom, %r" % shown())
                # At their own size: as wide as the phone.
                self.assertAlmostEqual(shown()[2], 390, delta=1)
        self.tap("2", scroll=False)
        pane.wait_row(21, "Please type [Y]es or [N]o:")

    def lay_sample_game(self):
        """Makes self.game the sample game folder anew, for the next viewport."""
        shutil.rmtree(self.game)
        subprocess.run([NODE, SAMPLE, self.game], check=True, stdout=subprocess.DEVNULL, timeout=6 * TIME_LIMIT)

    def active(self):
        return self.driver.execute_script(
            "const a = document.activeElement; return a.id || a.textContent.trim().slice(0, 40);")

    def test_tab_leaves_the_screen_and_reaches_every_control_with_its_focus_shown(self):
        pane = self.start_at_menu()
        self.assertEqual(self.active(), "screen")
        screen = self.driver.find_element(By.ID, "screen")
        self.assertEqual(screen.get_attribute("aria-label"), "Tamberlyx screen, 80 columns and 25 rows")
        self.assertEqual(self.told()[-1], MENU_PROMPT)
        before = pane.rows()
        stops = []
        for _ in range(2):
            pane.keys("Tab")
            stops.append(self.active())
            self.assertNotEqual(self.focus_shown(), ["none", "none"], stops[-1])
        self.assertEqual(stops, ["sound", "history-list"])
        # Neither Tab nor the keys the focused controls take reach the program.
        pane.keys("Space")
        self.assertEqual(pane.rows(), before)
        for expected in ["sound", "screen"]:
            pane.chord(Keys.SHIFT, "Tab")
            self.assertEqual(self.active(), expected)
        self.assertNotEqual(self.focus_shown(), ["none", "none"], "screen")
        pane.keys("4")
        pane.wait_row(11, "Save Position 4 is not in use.")
        self.assertEqual(self.told(), [MENU_PROMPT + " 4", "Save Position 4 is not in use.", "Press a Key to Continue..."])

    def told(self):
        """The lines the live region tells now."""
        return self.driver.find_element(By.ID, "prompt").get_attribute("textContent").strip().split("\n")

    def focus_shown(self):
        """The focused element's outline and shadow, as drawn."""
        return self.driver.execute_script(
            "const s = getComputedStyle(document.activeElement); return [s.outlineStyle, s.boxShadow];")

    def save_in_download_mode(self):
        """The game uploaded (no folder picker) and position 1 edited and
        saved, back at the menu with the downloads offered; the pane."""
        self.load(hide_picker=True)
        self.driver.find_element(By.ID, "upload").send_keys(self.game)
        pane = WebPane(self.driver, lambda: None)
        pane.wait_row(24, "Press a Key to Continue...")
        pane.keys("Space")
        pane.wait_row(9, MENU_PROMPT)
        reach_save_question(pane)
        pane.keys("y")
        pane.wait_row(9, MENU_PROMPT)
        return pane

    def test_after_a_save_in_download_mode_the_links_are_reached_by_tab_and_taken_by_enter(self):
        pane = self.save_in_download_mode()
        reached = []
        for _ in range(8):
            pane.keys("Tab")
            reached.append(self.active())
            if reached[-1] == "Download SAVE1.zip":
                break
        self.assertEqual(reached[-1], "Download SAVE1.zip", reached)
        pane.keys("Enter")
        self.wait_for_downloads(["SAVE1.zip"])
        self.assertEqual(pane.row(9), MENU_PROMPT)

    def leave_prompt(self):
        """Whether leaving the page now would ask first: the page's answer to
        the beforeunload event a reload sends (ChromeDriver itself accepts
        every leave prompt, so the event is sent as the browser would; the
        prompt itself is seen in Firefox)."""
        return self.driver.execute_script(
            "const leave = new Event('beforeunload', {cancelable: true}); dispatchEvent(leave);"
            "return leave.defaultPrevented;")

    def test_leaving_asks_first_only_with_an_edit_not_saved(self):
        pane = self.start_at_menu()
        self.assertFalse(self.leave_prompt())
        pane.keys("1")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        pane.keys("y")
        pane.wait_row(20, ATTRIBUTE_PROMPT)
        self.assertFalse(self.leave_prompt())
        pane.keys("a", "3", "0", "Enter")
        pane.wait_text("A. Strength         30 ")
        self.assertTrue(self.leave_prompt())
        pane.keys("Escape")
        pane.wait_row(1, SAVE_QUESTION)
        self.assertTrue(self.leave_prompt())
        pane.keys("n")
        pane.wait_row(9, MENU_PROMPT)
        self.assertFalse(self.leave_prompt())
        reach_save_question(pane)
        pane.keys("y")
        pane.wait_row(9, MENU_PROMPT)
        self.assertFalse(self.leave_prompt())

    def test_leaving_asks_first_while_a_saves_downloads_are_not_taken(self):
        pane = self.save_in_download_mode()
        self.assertTrue(self.leave_prompt())
        self.driver.find_element(By.LINK_TEXT, "Download PLAYER.DAT of SAVE1").click()
        self.assertTrue(self.leave_prompt())
        self.driver.find_element(By.LINK_TEXT, "Download SAVE1.zip").click()
        self.wait_for_downloads(["PLAYER.DAT", "SAVE1.zip"])
        self.assertFalse(self.leave_prompt())


if __name__ == "__main__":
    unittest.main()
