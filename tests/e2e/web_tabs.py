"""Two tabs of the page in one browser with the same game folder open: while
the other tab has it open, a save is refused and says that another tab has
the save's files open, and the menu says so below it; once the other tab's
run has ended, the save goes through."""
import unittest

from harness import MENU_PROMPT, decode, reach_save_question
from web_harness import WebPane, WebTestCase

REFUSAL = ["Another program has this save open.  Nothing was saved.",
           "Cause: another tab of this page has files of this save open."]
MENU_NOTICE = "another tab of this page has files of this game open: quit the game before you"


class WebTabsTest(WebTestCase):
    def open_in_new_tab(self):
        """Opens the game folder in a second tab, at its menu; its pane."""
        self.driver.switch_to.new_window("tab")
        self.load()
        return self.open_game_folder()

    def switch_to(self, tab):
        self.driver.switch_to.window(self.driver.window_handles[tab])

    def test_a_save_while_another_tab_has_the_folder_open_is_refused_and_names_it(self):
        former = self.game_file("SAVE1", "PLAYER.DAT")
        first = self.start_at_menu()
        self.assertNotIn(MENU_NOTICE, first.text())
        reach_save_question(first)
        second = self.open_in_new_tab()
        second.keys("Space")
        second.wait_row(9, MENU_PROMPT)
        second.wait_text(MENU_NOTICE)
        self.switch_to(0)
        first.keys("y")
        first.wait_text(REFUSAL[1])
        text = first.text()
        self.assertIn("\n".join(REFUSAL), text)
        self.assertNotIn("PLAYER.DAT has changed", text)
        # The other tab's run ends: this tab saves.
        self.switch_to(1)
        second.keys("q")
        self.assertEqual(second.exit_status(), 0)
        self.switch_to(0)
        first.keys("Space")
        first.wait_row(9, MENU_PROMPT)
        self.assertNotIn(MENU_NOTICE, first.text())
        reach_save_question(first, value="31")
        first.keys("y")
        first.wait_row(9, MENU_PROMPT)
        first.keys("q")
        self.assertEqual(first.exit_status(), 0)
        self.assertEqual(decode(self.game_file("SAVE1", "PLAYER.DAT"), 0, 90), 31)
        self.assertEqual(self.game_file("SAVE1", "PLAYER.OLD"), former)

    def test_a_tab_with_another_game_folder_open_is_no_hindrance(self):
        first = self.start_at_menu()
        self.lay_game_folder("other")
        self.driver.switch_to.new_window("tab")
        self.load()
        second = self.open_game_folder("other")
        second.keys("Space")
        second.wait_row(9, MENU_PROMPT)
        self.assertNotIn(MENU_NOTICE, second.text())
        self.switch_to(0)
        reach_save_question(first)
        first.keys("y")
        first.wait_row(9, MENU_PROMPT)
        first.keys("q")
        self.assertEqual(first.exit_status(), 0)
        self.assertEqual(decode(self.game_file("SAVE1", "PLAYER.DAT"), 0, 90), 30)


if __name__ == "__main__":
    unittest.main()
