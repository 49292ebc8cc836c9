"""The Windows program's ending on the C++ runtime's errors, which it throws
with a class of its own (src/platform/windows/RuntimeErrors.cpp): the
runtime's message and status for an error nothing catches, and a refused
thread caught as a std::exception, run in a program linked as tamberlyx.exe
is (runtime_errors_check)."""
import os
import subprocess
import unittest

from harness import TIME_LIMIT

CHECK = os.environ.get("TAMBERLYX_RUNTIME_ERRORS", "")
# The C runtime's abort(): status 3, as Windows gives it.
ABORTED = 3

CASES = [
    ("substr", ABORTED, "", "terminate called after throwing an instance of 'std::out_of_range'\n"
     "  what():  basic_string::substr: __pos (which is 100) > this->size() (which is 3)\n"),
    ("reserve", ABORTED, "", "terminate called after throwing an instance of 'std::length_error'\n"
     "  what():  vector::reserve\n"),
    # EAGAIN as the C runtime words it.
    ("thread", 0, "caught: Resource temporarily unavailable\n", ""),
]


@unittest.skipUnless(CHECK, "TAMBERLYX_RUNTIME_ERRORS names no runtime_errors_check.exe")
class RuntimeErrors(unittest.TestCase):
    def test_each_error_ends_or_is_caught_as_the_runtime_does(self):
        for case, status, out, err in CASES:
            with self.subTest(case=case):
                done = subprocess.run(["wine", CHECK, case], stdin=subprocess.DEVNULL, capture_output=True,
                                      timeout=6 * TIME_LIMIT)
                self.assertEqual(done.stdout.decode().replace("\r\n", "\n"), out)
                self.assertEqual(done.stderr.decode().replace("\r\n", "\n"), err)
                self.assertEqual(done.returncode, status)


if __name__ == "__main__":
    unittest.main()
