#!/usr/bin/env python3
"""Puts the page together as one self-contained HTML file: the style, the page's
script, and the worker's source with the wasm core inside it, all inline; both scripts
carry the message table (messages_table.py) and speak through it. The
Content-Security-Policy allows exactly these two inline blocks (by their SHA-256),
a worker made from them, and compiling the wasm; nothing can be fetched or sent.

Usage: assemble.py OUT.html CORE.js CP949_TABLE.js MESSAGES_TABLE.js UNIT1.ui"""

import base64
import hashlib
import html
import os
import re
import sys
import xml.etree.ElementTree as ET

PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "page")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def sha256(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + "'"


def inline_safe(name, text):
    # Inside a script element only "</script" ends it (and "<!--" changes how it ends).
    if re.search(r"</script|<!--", text, re.IGNORECASE):
        sys.exit(f"{name} holds a sequence that would end its inline script block")
    return text


def sample_text(ui_path):
    """The window's sample text of Memo1, so that the page starts as the window does."""
    for widget in ET.parse(ui_path).iter("widget"):
        if widget.get("name") == "Memo1":
            for prop in widget.iter("property"):
                if prop.get("name") == "plainText":
                    return prop.find("string").text or ""
    sys.exit(f"{ui_path} has no sample text for Memo1")


def main(out_path, core_path, table_path, messages_path, ui_path):
    # The code page's and the messages' tables, the formatter, and the code pages.
    shared = "\n".join([read(table_path), read(messages_path), read(os.path.join(PAGE, "messages.js")),
                        read(os.path.join(PAGE, "codepage.js"))])
    script = inline_safe("the page's script", "\n".join(
        [shared] + [read(os.path.join(PAGE, name))
                    for name in ("language.js", "box.js", "page.js", "age.js", "files.js")]))
    # The worker has no fetch: the core then reads its wasm straight from the data URL
    # inside it, instead of trying to fetch that URL first (which the policy refuses).
    no_fetch = "self.fetch = undefined;"
    worker = inline_safe("the worker", "\n".join([no_fetch, shared, read(core_path),
                                                   read(os.path.join(PAGE, "worker.js")),
                                                   read(os.path.join(PAGE, "worker_age.js"))]))
    style = read(os.path.join(PAGE, "memocrypt.css"))

    csp = "; ".join([
        "default-src 'none'",
        f"script-src {sha256(script)} 'wasm-unsafe-eval'",
        f"style-src {sha256(style)}",
        "worker-src blob:",
        "connect-src 'none'",
        "img-src 'none'",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    sample = sample_text(ui_path)
    page = read(os.path.join(PAGE, "memocrypt.html"))
    # A textarea drops one line break right after its start tag: keep the text's own.
    parts = {
        "<!--CSP-->": f'<meta http-equiv="Content-Security-Policy" content="{csp}">',
        "<!--STYLE-->": f"<style>{style}</style>",
        "<!--SAMPLE-->": ("\n" if sample.startswith("\n") else "") + html.escape(sample, quote=False),
        "<!--WORKER-->": f'<script type="text/plain" id="WorkerSource">{worker}</script>',
        "<!--SCRIPT-->": f"<script>{script}</script>",
    }
    for mark, text in parts.items():
        if page.count(mark) != 1:
            sys.exit(f"the page template must hold {mark} once")
        page = page.replace(mark, text)
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
