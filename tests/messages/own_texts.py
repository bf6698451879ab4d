#!/usr/bin/env python3
"""No front end carries a message of its own: every text a user reads comes from the
catalogue (messages/*.def). Scans the C++ sources of the folders given for string
literals that read as English prose and fails on each one the allow-list below does not
name.

Usage: own_texts.py ROOT FOLDER...   (folders relative to ROOT, e.g. cli formats app)

A literal is prose when it holds two words of letters in a row ("cannot open", "the
password") or a capitalised word followed by a space or ": " ("Password: "). Comments,
#include lines and static_assert messages are not literals a user reads; a literal's
prefix (u8, L, R"(...)") is read as C++ reads it.
"""
import pathlib
import re
import sys

# The texts that stand as they are, each with the reason. Keep it short: a new entry
# here is a message that did not go to the catalogue.
ALLOWED = {
    # The window's fixed captions, the same in every language.
    # (The one-word ones, "password", "Passphrase", "Form1", are not read as prose.)
    "Memo 전체 Encrypt": "fixed caption",
    "Memo 전체 Decrypt": "fixed caption",
    "Enter passphrase": "fixed caption",
    # The program's name before each of the tool's lines on standard error.
    "memocrypt-cli: ": "program name",
    # Texts of libraries, matched to know what they said; never shown.
    "At Most": "CLI11's error, mapped to a catalogue message",
    "connect to display": "Qt's X platform message, matched",
    # A font family's name.
    "Sans Serif": "font name",
    # The age armor's label, part of the format.
    "AGE ENCRYPTED FILE": "age armor label",
    "-----BEGIN AGE ENCRYPTED FILE-----": "age armor label",
    "-----END AGE ENCRYPTED FILE-----": "age armor label",
    # Internal misuse, an error in the program rather than in its input.
    "WholeTextEncryptor: EncryptInPlace after a partial Update": "misuse of the encryptor",
}

PROSE = re.compile(r"[A-Za-z]{2,}[ ]+[A-Za-z]{2,}|\b[A-Z][a-z]+(?: |: )")
SOURCE_SUFFIXES = {".cpp", ".h", ".hpp", ".cc"}


def literals(text):
    """Yields (line, literal) for every string literal in C++ source text."""
    i, line, n = 0, 1, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            at_line_start = True
            i += 1
            continue
        if at_line_start and c == "#":
            # A preprocessor line: an #include names a file, not a message.
            end = text.find("\n", i)
            end = n if end < 0 else end
            if re.match(r"#\s*include\b", text[i:end]):
                i = end
                continue
        if not c.isspace():
            at_line_start = False
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
            continue
        if c == "'" and i > 0 and text[i - 1].isdigit():
            i += 1  # a digit separator, 1'000
            continue
        if c == "'":
            # A character literal, '"' among them.
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 24])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + raw.group(1) + '"'
            start = i + raw.end()
            end = text.find(close, start)
            end = n if end < 0 else end
            yield line, text[start:end]
            line += text.count("\n", i, end)
            i = end + len(close)
            continue
        if c == '"':
            j, value = i + 1, []
            while j < n and text[j] != '"':
                if text[j] == "\\" and j + 1 < n:
                    value.append(" " if text[j + 1] in "nt" else text[j + 1])
                    j += 2
                else:
                    value.append(text[j])
                    j += 1
            yield line, "".join(value)
            i = j + 1
            continue
        i += 1


def findings(root, folder):
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        text = path.read_text(encoding="utf-8")
        source_lines = text.split("\n")
        for line, literal in literals(text):
            if literal in ALLOWED or not PROSE.search(literal):
                continue
            if "static_assert" in source_lines[line - 1]:
                continue  # a message for the compiler's reader
            yield f"{path.relative_to(root)}:{line}: {literal!r}"


# The reader on a sample of what it must pass over, checked before every scan.
SAMPLE = r'''#include "cli/two words.h"
  #  include <also not.h>
// "a comment" is no literal
/* nor "this one"
   "across lines" */
char quote = '"'; char escaped = '\'';
auto raw = R"x(raw "text" here)x";
auto plain = "first" /* "between" */ "second \"quoted\" end";
static_assert(true, "for the compiler");
int big = 1'000'000; auto after = "after";
'''
SAMPLE_LITERALS = [(7, 'raw "text" here'), (8, "first"), (8, 'second "quoted" end'), (9, "for the compiler"), (10, "after")]


def main():
    found_in_sample = list(literals(SAMPLE))
    if found_in_sample != SAMPLE_LITERALS:
        print(f"the literal reader is broken: {found_in_sample}")
        return 2
    root = pathlib.Path(sys.argv[1])
    found = [f for folder in sys.argv[2:] for f in findings(root, folder)]
    for f in found:
        print(f)
    if found:
        print(f"{len(found)} literal(s) read as English prose outside the catalogue: "
              "take them from messages/*.def, or name them in ALLOWED with the reason")
        return 1
    print("no message outside the catalogue in " + ", ".join(sys.argv[2:]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
