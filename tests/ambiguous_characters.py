#!/usr/bin/env python3
"""Writes the table of East Asian ambiguous characters in
platform/posix/character_kinds.cpp, or checks that it is what it would write.

Usage: ambiguous_characters.py [--check] [FILE]   (FILE: platform/posix/character_kinds.cpp)

The table is every character of code page 932 (as the C library's iconv reads the
code page, as the program's own tables do) whose East Asian Width is A in Python's
unicodedata, and U+FFFD, which the program shows for a byte the code page does not
define; as ranges of code points, between the two marker lines in FILE.
"""
import argparse
import os
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(__file__))
from code_page_edges import cp932_character  # noqa: E402

BEGIN = "    // ---- made by tests/ambiguous_characters.py: do not edit\n"
END = "    // ---- end of the table\n"


def code_page_characters():
    for first in range(0x100):
        character = cp932_character(bytes([first]))
        if character is not None:
            yield character
        for second in range(0x100):
            character = cp932_character(bytes([first, second]))
            if character is not None:
                yield character


def table() -> str:
    ambiguous = sorted({ord(c) for c in code_page_characters() if unicodedata.east_asian_width(c) == "A"} | {0xFFFD})
    ranges = []
    for code_point in ambiguous:
        if ranges and ranges[-1][1] == code_point - 1:
            ranges[-1][1] = code_point
        else:
            ranges.append([code_point, code_point])
    rows = [f"{{0x{first:04X}, 0x{last:04X}}}," for first, last in ranges]
    lines = ["    " + " ".join(rows[i:i + 6]) + "\n" for i in range(0, len(rows), 6)]
    return BEGIN + "".join(lines) + END


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true", help="fail when FILE's table differs from what would be written")
    parser.add_argument("file", nargs="?",
                        default=os.path.join(os.path.dirname(__file__), "..", "platform", "posix", "character_kinds.cpp"))
    options = parser.parse_args()
    with open(options.file, encoding="utf-8") as f:
        text = f.read()
    start, end = text.index(BEGIN), text.index(END) + len(END)
    wanted = table()
    if options.check:
        if text[start:end] != wanted:
            print(f"the table in {options.file} is not what tests/ambiguous_characters.py makes: run it to remake it",
                  file=sys.stderr)
            return 1
        return 0
    with open(options.file, "w", encoding="utf-8") as f:
        f.write(text[:start] + wanted + text[end:])
    return 0


if __name__ == "__main__":
    sys.exit(main())
