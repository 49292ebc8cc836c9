"""The page in Chromium on a game folder edited in place: the typical run,
the error dialogues, calibration, keys that do nothing, a failed save."""
import unittest

from scenarios import SharedScenarios
from web_harness import WebTestCase


class WebEditingTest(SharedScenarios, WebTestCase):
    pass


if __name__ == "__main__":
    unittest.main()
