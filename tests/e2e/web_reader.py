"""What a screen reader hears of the page, read from Chromium's accessibility
tree: the live region (polite) tells the lines that change what to do next
at each step of the typical run, of a refused value and of a save offered as
a download, without the whole screen, while the screen's rows stay in the
tree for reading one by one."""
import unittest

from harness import ATTRIBUTE_PROMPT, MENU_PROMPT, SAVE_QUESTION
from web_harness import WebPane, WebTestCase

MENU = ["1 - Borvald beside the quiet millpond", "2 - Mira in the flooded mines", "3 - Level 5, half written",
        "4 - <not used yet>", MENU_PROMPT]
VALUE_PROMPT = "Enter a new value for Strength [ 22 ]:"

# The keys typed, what the screen shows then (row, text), and what the live
# region tells.
TYPICAL_RUN = [
    ([], (24, "Press a Key to Continue..."), ["Press a Key to Continue..."]),
    (["Space"], (9, MENU_PROMPT), MENU),
    (["1"], (21, "Please type [Y]es or [N]o:"),
     ["*** Attention!!! ***", "I have attempted to decode your character's attributes, and the result",
      "is shown above.  There is a possibility that my decoding algorithm has",
      "made an improper assumption and that the above values are not correct.",
      "If they do not look like they should, I will need you to give me the",
      "value of an attribute you know so that I can make adjustments to the",
      "other values.  Does the list of attributes above seem correct?", "Please type [Y]es or [N]o:"]),
    (["y"], (20, ATTRIBUTE_PROMPT),
     ["Edit Attribute", "--------------", "Select an attribute to adjust by typing its letter from the list.",
      "When entering values, remember that the game's 'natural' maximum",
      "for each skill is 30.  Overly exceeding this value may cause wrap-", "around problems.", ATTRIBUTE_PROMPT]),
    (["a"], (22, VALUE_PROMPT), [ATTRIBUTE_PROMPT + " A", VALUE_PROMPT]),
    # The digits typed are no news: what was told stays.
    (["3", "0"], (22, VALUE_PROMPT + " 30"), [ATTRIBUTE_PROMPT + " A", VALUE_PROMPT]),
    (["Enter"], (20, ATTRIBUTE_PROMPT),
     ["A. Strength         30                 M. Casting           11", ATTRIBUTE_PROMPT]),
    (["Escape"], (1, SAVE_QUESTION), [SAVE_QUESTION]),
    (["y"], (9, MENU_PROMPT), ["Saved position 1.", "Tamberlyx", "by the Tamberlyx developers"] + MENU),
    (["q"], None, ["Thank you for using Tamberlyx.", "Dropping back to DOS..."]),
]


class WebReaderTest(WebTestCase):
    def tree(self):
        return self.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]

    def told(self):
        """The live region's properties and the words of its text, from the
        accessibility tree; and the region's text in the page, as lines."""
        nodes = self.tree()
        by_id = {node["nodeId"]: node for node in nodes}
        regions = [node for node in nodes
                   if any(p["name"] == "live" and p["value"]["value"] != "off" for p in node.get("properties", []))]
        self.assertEqual(len(regions), 1, [r.get("role") for r in regions])
        properties = {p["name"]: p["value"].get("value") for p in regions[0]["properties"]}
        words = []
        pending = list(regions[0].get("childIds", []))
        while pending:
            node = by_id.get(pending.pop(0))
            if node is None:
                continue
            if node.get("role", {}).get("value") == "StaticText":
                words.append(node["name"]["value"])
            pending[:0] = node.get("childIds", [])
        text = self.driver.execute_script("return document.getElementById('prompt').textContent;")
        return properties, " ".join(words).split(), [line.strip("\u00a0") for line in text.split("\n")]

    def rows_in_tree(self, pane):
        """Whether each row of the screen with text is a text of its own in the tree."""
        texts = {node["name"]["value"].rstrip() for node in self.tree()
                 if node.get("role", {}).get("value") == "StaticText"}
        return [row for row in pane.rows() if row.strip() and row.rstrip() not in texts]

    def check_told(self, pane, expected):
        pane.wait_for(lambda: self.told()[2] == expected, "the live region to tell %r, not %r" % (expected, self.told()[2]))
        properties, words, _ = self.told()
        self.assertEqual(properties["live"], "polite")
        self.assertTrue(properties["atomic"])
        self.assertEqual(words, " ".join(expected).split())

    def test_each_step_of_the_typical_run_is_told_and_the_rows_stay_in_the_tree(self):
        self.load()
        self.lay_game_folder()
        pane = self.open_game_folder()
        for keys, shown, expected in TYPICAL_RUN:
            with self.subTest(keys=keys):
                pane.keys(*keys)
                if shown is None:
                    self.assertEqual(pane.exit_status(), 0)
                else:
                    pane.wait_row(*shown)
                self.check_told(pane, expected)
                self.assertEqual(self.rows_in_tree(pane), [])

    def test_a_refused_value_is_told_with_its_reason(self):
        pane = self.start_at_menu()
        pane.keys("1")
        pane.wait_row(21, "Please type [Y]es or [N]o:")
        pane.keys("y")
        pane.wait_row(20, ATTRIBUTE_PROMPT)
        pane.keys("a", "9", "9", "9", "Enter")
        pane.wait_text("Please try again.")
        self.check_told(pane, [VALUE_PROMPT + " 999", "The value must be from 0 to 255, inclusive.",
                               "Please try again.", VALUE_PROMPT])

    def test_a_save_offered_as_a_download_is_told(self):
        self.load(hide_picker=True)
        self.driver.find_element("id", "upload").send_keys(self.game)
        pane = WebPane(self.driver, lambda: None)
        pane.wait_row(24, "Press a Key to Continue...")
        pane.keys("Space", "1", "y", "a", "3", "0", "Enter", "Escape")
        pane.wait_row(1, SAVE_QUESTION)
        pane.keys("y")
        pane.wait_row(9, MENU_PROMPT)
        self.check_told(pane, ["Saved position 1.", "SAVE1.zip is ready to download.", "Tamberlyx",
                               "by the Tamberlyx developers"] + MENU)


if __name__ == "__main__":
    unittest.main()
