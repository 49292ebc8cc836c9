#!/usr/bin/env python3
"""Builds the one self-contained page: the template with the style, the
program (its WebAssembly inlined, gzip-compressed, for the page to unpack
with the browser's own DecompressionStream) and the page's scripts put in,
under a Content-Security-Policy that allows those and nothing from any network.

    assemble_page.py TEMPLATE STYLE PROGRAM WASM VERSION ISSUES OUTPUT SCRIPT..."""
import base64
import gzip
import hashlib
import sys


def digest(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def main(template, style, program, wasm, version, issues, output, *scripts):
    read = lambda path: open(path, encoding="utf-8").read()
    style_text = read(style)
    script_text = "\n".join(read(script) for script in scripts)
    # The program sees no fetch and no XMLHttpRequest at all: it reads its
    # WebAssembly from the page itself, and nothing it does can ask a server.
    with open(wasm, "rb") as f:
        # mtime 0: the same build gives the same page.
        packed = base64.b64encode(gzip.compress(f.read(), compresslevel=9, mtime=0)).decode()
    program_text = ("const createTamberlyx = (() => {\nconst fetch = undefined, XMLHttpRequest = undefined;\n"
                    + read(program) + "\nreturn createTamberlyx;\n})();\n"
                    + "const TAMBERLYX_WASM_GZIP = \"" + packed + "\";\n")
    for text in (program_text, script_text):
        if "</script" in text.lower():
            sys.exit("assemble_page: a script holds </script")
    policy = "; ".join([
        "default-src 'none'",
        f"script-src {digest(program_text)} {digest(script_text)} 'wasm-unsafe-eval'",
        f"style-src {digest(style_text)}",
        "img-src data:",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    page = read(template)
    for key, value in (("@POLICY@", policy), ("@VERSION@", version), ("@ISSUES@", issues)):
        page = page.replace(key, value)
    # The inlined parts last, so that nothing inside them is taken for a key.
    head, rest = page.split("@STYLE@")
    middle, tail = rest.split("@PROGRAM@")
    middle_end, end = tail.split("@PAGE@")
    with open(output, "w", encoding="utf-8") as out:
        out.write(head + style_text + middle + program_text + middle_end + script_text + end)


if __name__ == "__main__":
    main(*sys.argv[1:])
