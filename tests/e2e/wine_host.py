"""The Windows console host's own tests, on wine's console in a tmux pane:
key events put into the console's input, frames read back from its buffer."""
import os
import tempfile
import unittest
import xml.etree.ElementTree

from harness import TIME_LIMIT
from wine_harness import WinePane

PROGRAM = os.environ.get("TAMBERLYX_CONSOLE_TESTS", "")


class WineHostTest(unittest.TestCase):
    def test_the_console_host_on_a_real_console(self):
        if not PROGRAM:
            self.fail("TAMBERLYX_CONSOLE_TESTS must name the built test program")
        folder = tempfile.mkdtemp(prefix="tamberlyx-host-")
        report = os.path.join(folder, "report.xml")
        pane = WinePane(folder, "--gtest_color=no --gtest_output=xml:report.xml", program=PROGRAM)
        self.addCleanup(pane.close)
        # A whole test program runs there, not one screen.
        status = pane.exit_status(6 * TIME_LIMIT)
        failures = []
        if os.path.exists(report):
            for case in xml.etree.ElementTree.parse(report).iter("testcase"):
                for failure in case.iter("failure"):
                    failures.append("%s: %s" % (case.get("name"), failure.get("message")))
        self.maxDiff = None
        self.assertEqual((status, failures), (0, []), pane.text())
        self.assertTrue(os.path.exists(report))


if __name__ == "__main__":
    unittest.main()
