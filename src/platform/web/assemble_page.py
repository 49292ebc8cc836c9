#!/usr/bin/env python3
"""Builds the one self-contained page: the template with the style, the
program's WebAssembly and its script (each gzip-compressed, in base64, as a
block of data that is no script, for the page to unpack with the browser's
own DecompressionStream once it has loaded, and the script to run then),
the script that takes both up, and the page's scripts
put in, under a Content-Security-Policy that allows those
and nothing from any network.

    assemble_page.py TEMPLATE STYLE UNPACK PROGRAM WASM VERSION ISSUES OUTPUT SCRIPT..."""
import base64
import gzip
import hashlib
import os
import re
import sys


def digest(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


# The cursor's colour, the screen's grey, and its blink: each frame's time in
# hundredths of a second.
CURSOR_GREY = bytes([0xAA, 0xAA, 0xAA])
CURSOR_FRAME_CS = 50


def compact(text):
    """A script of the page as the browser needs it: without its comment
    lines, blank lines and indentation (its sources hold no text that spans
    lines), so that the page parses less before its load."""
    lines = [line.strip() for line in text.splitlines()]
    lines = [line for line in lines if line and not line.startswith("//")]
    if any("`" in line for line in lines):
        sys.exit("assemble_page: a script holds a template literal, which may span lines")
    return "\n".join(lines) + "\n"


def pack(data):
    """`data` as base64 of its gzip, for the page to unpack; mtime 0: the
    same build gives the same page."""
    return base64.b64encode(gzip.compress(data, compresslevel=9, mtime=0)).decode()


def program_number(header, name):
    """The number the program's own source `header` (below src/) gives the
    constant `name`, so that the page says and does what the program does."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", *header.split("/"))
    found = re.search(name + r" = (\d+);", open(path, encoding="utf-8").read())
    if found is None:
        sys.exit("assemble_page: %s names no %s" % (header, name))
    return found.group(1)


def blinking_cursor_image():
    """The cursor as a looping GIF of one pixel: lit in the screen's grey,
    then clear, each for CURSOR_FRAME_CS. Scaled to the cursor's cell."""
    header = b"GIF89a" + bytes([1, 0, 1, 0, 0x80, 0, 0]) + CURSOR_GREY + bytes([0, 0, 0])
    loop_forever = b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    frames = b""
    # Each frame: its control (cleared after it is shown; the second's colour
    # 1 transparent), then the pixel, colour 0 or 1, coded as LZW with 2-bit
    # codes: clear, the colour, end.
    for control, pixel in ((0x08, b"\x44\x01"), (0x09, b"\x4c\x01")):
        frames += bytes([0x21, 0xF9, 4, control, CURSOR_FRAME_CS, 0, 1, 0])
        frames += b"\x2c" + bytes([0, 0, 0, 0, 1, 0, 1, 0, 0]) + b"\x02\x02" + pixel + b"\x00"
    return "data:image/gif;base64," + base64.b64encode(header + loop_forever + frames + b"\x3b").decode()


def main(template, style, unpack, program, wasm, version, issues, output, *scripts):
    read = lambda path: open(path, encoding="utf-8").read()
    style_text = read(style).replace("@CURSOR_IMAGE@", blinking_cursor_image())
    unpack_text = compact(read(unpack))
    # How many copies the history keeps of each position, and how many
    # positions (save folders) a game has.
    script_text = compact("\n".join(read(script) for script in scripts))
    for key, header, name in (("@KEPT_PER_POSITION@", "storage/SaveHistory.h", "kKeptPerPosition"),
                              ("@POSITION_COUNT@", "state/GameFiles.h", "kPositionCount")):
        script_text = script_text.replace(key, program_number(header, name))
    # The program sees no fetch and no XMLHttpRequest at all: it gets its
    # WebAssembly from the page itself, and nothing it does can ask a server.
    with open(wasm, "rb") as f:
        packed = pack(f.read())
    program_text = ("const createTamberlyx = (() => {\nconst fetch = undefined, XMLHttpRequest = undefined;\n"
                    + read(program) + "\nreturn createTamberlyx;\n})();\n")
    for text in (unpack_text, program_text, script_text):
        if "</script" in text.lower():
            sys.exit("assemble_page: a script holds </script")
    policy = "; ".join([
        "default-src 'none'",
        f"script-src {digest(unpack_text)} {digest(program_text)} {digest(script_text)} 'wasm-unsafe-eval'",
        f"style-src {digest(style_text)}",
        "img-src data:",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    page = read(template)
    for key, value in (("@POLICY@", policy), ("@VERSION@", version), ("@ISSUES@", issues)):
        page = page.replace(key, value)
    # The inlined parts last, in the template's order, so that nothing inside
    # them is taken for a key.
    pieces, rest = [], page
    for key, text in (("@STYLE@", style_text), ("@PROGRAM_CODE@", packed), ("@UNPACK@", unpack_text),
                      ("@PROGRAM@", pack(program_text.encode())), ("@PAGE@", script_text)):
        before, rest = rest.split(key, 1)
        pieces += [before, text]
    with open(output, "w", encoding="utf-8") as out:
        out.write("".join(pieces) + rest)


if __name__ == "__main__":
    main(*sys.argv[1:])
