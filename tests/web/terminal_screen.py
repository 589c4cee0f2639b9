#!/usr/bin/python3
"""What the program shows at a real terminal for keys typed one at a time: the
screen that the page's tests hold the page to, echo and all.

Usage: terminal_screen.py PROGRAM SEED < KEYS.json

KEYS is a JSON list of strings, each typed as one key (its UTF-8 bytes in one
write), once the program has taken the one before, on a pseudo-terminal wide
enough that no line wraps (the terminal of tests/line_editor_test.py: TERM=xterm,
C.UTF-8, drawn by pyte). Prints the screen's rows as a JSON list, without their
trailing blanks, once the last key has been taken."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import line_editor_test  # noqa: E402  (beside this folder)

WIDTH = 400  # columns: the lord's longest lines, and the mountain echo of a whole line


class Failure(Exception):
    pass


class Run:
    """The little of a test case that line_editor_test.Terminal asks of its test."""

    def __init__(self):
        self.cleanups = []

    def addCleanup(self, function):
        self.cleanups.append(function)

    def fail(self, message):
        raise Failure(message)


def main(argv):
    program, seed = argv[1], int(argv[2])
    keys = json.load(sys.stdin)
    line_editor_test.BINARY = program
    line_editor_test.ROWS = 100
    run = Run()
    try:
        terminal = line_editor_test.Terminal(run, WIDTH, seed)
        terminal.types(*keys)
        json.dump(terminal.rows(), sys.stdout, ensure_ascii=False)
    except Failure as failure:
        print(f"terminal_screen.py: {failure}", file=sys.stderr)
        return 1
    finally:
        for cleanup in reversed(run.cleanups):
            cleanup()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
