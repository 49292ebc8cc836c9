/* The yardstick for exe_cost.py: a bare console program as mingw-w64 builds
 * it, static like tamberlyx.exe, that prints a version text of the same
 * length as `tamberlyx --version` and ends; it imports only kernel32 and the
 * C runtime, the least a console program of this compiler loads. */
#include <stdio.h>

static const char kVersion[] =
    "tamberlyx 0.0.0\n"
    "Copyright (c) 2026 the Tamberlyx developers\n"
    "License: MIT. You may use, copy, change and give it away, free of charge;\n"
    "it comes with no warranty.\n"
    "The full text is in LICENSE.txt, beside tamberlyx.exe.\n"
    "Report problems at: https://tamberlyx.example.invalid/report\n";

int main(void) { return fputs(kVersion, stdout) < 0 || fflush(stdout) != 0; }
