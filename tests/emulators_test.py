#!/usr/bin/env python3
"""The line editor at terminal emulators that nobody here wrote, read as a person
reads their screens: tmux (Debian's), which wraps its rows again when its width
changes, read with capture-pane; and GNU screen (Debian's), which wraps its cells
again and, set `cjkwidth on` as many Japanese players set their terminals, draws
the East Asian ambiguous characters (※ ○ → …) two columns wide, read from its
hardcopy.

Usage: emulators_test.py PATH_TO_ONIGAWARA

The expected rows come from `layout`: the conversation as plain text, each
character in the columns that Python's unicodedata gives its East Asian width.
What the lord hears is read from his answers: at --seed 102 his first answer to a
line is the mountain echo, which says the line three times.

Each emulator runs in a folder of the test's own, under a time limit; every
program it started ends with it."""
import os
import pty
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import threading
import time
import unicodedata
import unittest

from sessions import OPENING_TEXT, environment
from terminal_test import GREETING, process_state, write_calls

BINARY = None
WAIT = 10     # seconds for what is due to appear
POLL = 0.05   # seconds between two looks at the screen

KANA_20 = "あいうえおかきくけこさしすせそたちつてと"


def columns(char, ambiguous_wide):
    width = unicodedata.east_asian_width(char)
    return 2 if width in ("W", "F") or (width == "A" and ambiguous_wide) else 1


def layout(width, text, ambiguous_wide=False):
    """The rows of `text` on a terminal `width` columns wide: a character that does
    not fit on a row goes to the next."""
    rows, column = [""], 0
    for char in text:
        if char == "\n":
            rows.append("")
            column = 0
            continue
        if column + columns(char, ambiguous_wide) > width:
            rows.append("")
            column = 0
        rows[-1] += char
        column += columns(char, ambiguous_wide)
    return [row.rstrip() for row in rows]


def opening(name):
    return OPENING_TEXT + name + "\n" + GREETING.replace("太郎", name)


def mountain_echo(line, name="太郎"):
    """The line entered, and the lord's answer at --seed 102."""
    return f"{line}\n山彦＞{line}、{line}、{line}・・・\n{name}＞"


def until(condition, what):
    end = time.monotonic() + WAIT
    while not condition():
        if time.monotonic() > end:
            return False
        time.sleep(POLL)
    return True


class Tmux:
    """The program in a tmux session of its own, `width` columns wide."""

    KEYS = {"\x7f": "BSpace", "\r": "Enter", "\x1b[D": "Left", "\x1b[H": "Home", "\x01": "C-a"}

    def __init__(self, test, width, as_xterm=False):
        """`as_xterm`: the game's environment says xterm, and not tmux."""
        self.test = test
        self.folder = tempfile.mkdtemp(prefix="onigawara-tmux-")
        self.socket = os.path.join(self.folder, "socket")
        test.addCleanup(self.close)
        self.env = environment(TMUX=None, TMUX_PANE=None, LANG="C.UTF-8", LC_ALL="C.UTF-8",
                               TERM="xterm-256color")
        game = [BINARY, "--seed", "102"]
        if as_xterm:
            game = ["env", "-u", "TMUX", "XTERM_VERSION=XTerm(379)"] + game
        self.tmux("new-session", "-d", "-x", str(width), "-y", "50", "exec " + shlex.join(game))
        self.tmux("set-option", "-g", "history-limit", "1000")
        self.shows_text("そしてそなたの名を入力してくだされ →")

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *arguments], env=self.env,
                              capture_output=True, text=True, timeout=WAIT, start_new_session=True).stdout

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], env=self.env, capture_output=True,
                       timeout=WAIT)
        shutil.rmtree(self.folder, ignore_errors=True)

    def types(self, *keys):
        for key in keys:
            if key in self.KEYS:
                self.tmux("send-keys", self.KEYS[key])
            else:
                self.tmux("send-keys", "-l", key)

    def resize(self, width):
        """tmux draws its rows again at once, and tells the program (SIGWINCH) up to a
        quarter of a second later: a key typed before that is drawn for the old width.
        So the test waits, as the program asks where the cursor went and draws the
        line again: two writes."""
        program = int(self.tmux("display", "-p", "#{pane_pid}"))
        writes = write_calls(program)
        self.tmux("resize-window", "-x", str(width))
        self.test.assertTrue(until(lambda: write_calls(program) >= writes + 2 and process_state(program) == "S",
                                   "the program draws again"), "the program did not draw the line again")

    def rows(self):
        """Every row, those gone above the window included."""
        rows = [row.rstrip() for row in self.tmux("capture-pane", "-p", "-S", "-").split("\n")]
        while rows and not rows[-1]:
            rows.pop()
        return rows

    def shows_text(self, text):
        self.test.assertTrue(until(lambda: text in "".join(self.rows()), text), "\n".join(self.rows()))

    def shows(self, rows):
        """The screen is `rows`, once what is due has come."""
        rows = [row.rstrip() for row in rows]
        while rows and not rows[-1]:
            rows.pop()
        until(lambda: self.rows() == rows, "the rows")
        self.test.assertEqual(rows, self.rows())


class GnuScreen:
    """The program in a GNU screen session of its own, attached to a pseudo-terminal
    `width` columns wide. Its hardcopy holds each character's low byte, and 0xFF in
    the second column of a wide one: the expected rows are written the same way."""

    def __init__(self, test, width, cjk_width=True, as_xterm=False):
        """`as_xterm`: the game's environment says xterm, and not GNU screen."""
        self.test = test
        self.folder = tempfile.mkdtemp(prefix="onigawara-screen-")
        test.addCleanup(self.close)
        sockets = os.path.join(self.folder, "sockets")
        os.mkdir(sockets, 0o700)
        settings = os.path.join(self.folder, "screenrc")
        with open(settings, "w") as f:
            f.write("startup_message off\ndefutf8 on\ndefscrollback 1000\n" + ("cjkwidth on\n" if cjk_width else ""))
        self.cjk_width = cjk_width
        self.copy = os.path.join(self.folder, "hardcopy")
        self.env = environment(STY=None, SCREENDIR=sockets, HOME=self.folder, LANG="C.UTF-8", LC_ALL="C.UTF-8",
                               TERM="xterm-256color")
        game = [BINARY, "--seed", "102"]
        if as_xterm:
            game = ["env", "-u", "STY", "XTERM_VERSION=XTerm(379)"] + game
        self.master, slave = pty.openpty()
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", 50, width, 0, 0))
        self.process = subprocess.Popen(
            ["timeout", "-s", "KILL", "300", "screen", "-U", "-c", settings, "-S", "game", *game],
            stdin=slave, stdout=slave, stderr=slave, env=self.env, start_new_session=True)
        os.close(slave)
        # The outer terminal's side: read and dropped, so that screen never waits to draw.
        threading.Thread(target=self._drain, daemon=True).start()
        self.shows_text("そしてそなたの名を入力してくだされ →")

    def _drain(self):
        try:
            while os.read(self.master, 65536):
                pass
        except OSError:
            pass

    def command(self, *arguments):
        subprocess.run(["screen", "-S", "game", "-X", *arguments], env=self.env, capture_output=True,
                       timeout=WAIT, start_new_session=True)

    def close(self):
        self.command("quit")
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        os.close(self.master)
        shutil.rmtree(self.folder, ignore_errors=True)

    def types(self, *keys):
        for key in keys:
            # screen's own escapes: every byte in octal, so that none is read as one of them.
            self.command("stuff", "".join(f"\\{byte:03o}" for byte in key.encode()))

    def program(self):
        """The game's process: the one whose environment names this session's folder."""
        marker = f"SCREENDIR={self.env['SCREENDIR']}".encode()
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    if marker in f.read().split(b"\0") and os.path.realpath(f"/proc/{pid}/exe") == BINARY:
                        return int(pid)
            except OSError:
                continue
        self.test.fail("the game's process is not there")

    def resize(self, width):
        """As for tmux: the test waits for the program to draw the line again."""
        program = self.program()
        writes = write_calls(program)
        self.command("width", "-w", str(width))
        self.test.assertTrue(until(lambda: write_calls(program) >= writes + 2 and process_state(program) == "S",
                                   "the program draws again"), "the program did not draw the line again")

    def rows(self):
        """Every row, the scrollback's included, as bytes of the hardcopy."""
        if os.path.exists(self.copy):
            os.unlink(self.copy)

        def copied():
            self.command("hardcopy", "-h", self.copy)  # asked again until the session is there
            return os.path.exists(self.copy) and os.path.getsize(self.copy) > 0

        self.test.assertTrue(until(copied, "the hardcopy"), "GNU screen wrote no hardcopy")
        with open(self.copy, "rb") as f:
            rows = [row.rstrip(b" ") for row in f.read().split(b"\n")]
        while rows and not rows[-1]:
            rows.pop()
        while rows and not rows[0]:  # the scrollback's empty rows
            rows.pop(0)
        return rows

    def as_hardcopy(self, rows):
        encoded = []
        for row in rows:
            data = b""
            for char in row:
                data += bytes([ord(char) & 0xFF]) + (b"\xff" if columns(char, self.cjk_width) == 2 else b"")
            encoded.append(data.rstrip(b" "))
        while encoded and not encoded[-1]:
            encoded.pop()
        while encoded and not encoded[0]:
            encoded.pop(0)
        return encoded

    def shows_text(self, text):
        wanted = self.as_hardcopy([text])[0]
        self.test.assertTrue(until(lambda: wanted in b"".join(self.rows()), text))

    def shows(self, rows, last_only=False):
        """The screen is `rows` (or ends with them), once what is due has come."""
        wanted = self.as_hardcopy(rows)

        last = []

        def seen():
            got = self.rows()
            last[:] = got[-len(wanted):] if last_only else got
            return last == wanted

        until(seen, "the rows")
        self.test.assertEqual(wanted, last)  # as last seen: screen may still be writing a later copy

    def keeps(self, text, at_least):
        """Every character of the end of `text` that GNU screen still holds is still
        there, row after row, whatever the rows' widths (screen parts a wide character
        at a new margin, and drops what a narrower window pushed off its top); and it
        holds `at_least` the end of `text` that long."""
        def characters(rows):
            return b"".join(self.as_hardcopy(rows)).replace(b" ", b"")

        wanted = characters(text.split("\n"))
        least = len(characters(at_least.split("\n")))
        kept = []

        def holds():  # read again while screen may still be writing the copy
            kept[:] = [b"".join(self.rows()).replace(b" ", b"")]
            return len(kept[0]) >= least and wanted.endswith(kept[0])

        until(holds, "what is kept")
        self.test.assertGreaterEqual(len(kept[0]), least, "too little is left")
        self.test.assertEqual(wanted[len(wanted) - len(kept[0]):], kept[0])


class AmbiguousCharactersDrawnWide(unittest.TestCase):
    """GNU screen with `cjkwidth on`, 30 columns wide."""

    def test_a_line_edited_across_rows_is_what_the_lord_hears(self):
        s = GnuScreen(self, 30)
        s.types("太郎\r", "※※※※※あい" + "○" * 20 + "………", "\x7f", "\x7f", "\x1b[H", "Z")
        heard = "Z※※※※※あい" + "○" * 20 + "…"
        s.shows(layout(30, opening("太郎") + heard, True))
        s.types("\r")
        s.shows(layout(30, opening("太郎") + mountain_echo(heard), True))

    def test_a_line_that_fills_its_last_row_is_followed_by_the_answer_on_the_next(self):
        s = GnuScreen(self, 30)
        s.types("太郎\r", "○" * 22, "\r")
        s.shows(layout(30, opening("太郎") + mountain_echo("○" * 22), True))

    def test_the_name_prompt_ends_in_an_arrow(self):
        s = GnuScreen(self, 30)
        s.types("☆太郎X", "\x7f")
        s.shows(layout(30, OPENING_TEXT + "☆太郎", True))
        s.types("\r", "あいえ", "\x1b[D", "う", "\r")
        s.shows(layout(30, opening("☆太郎") + mountain_echo("あいうえ", "☆太郎"), True))


class TerminalsThatWrapTheirRowsAgain(unittest.TestCase):
    def test_tmux_a_wrapped_line_drawn_again_at_each_width(self):
        for lying in (False, True):
            # The environment may say nothing true of the terminal: then the column
            # that tmux reports after the first change of width tells.
            with self.subTest(environment_says_xterm=lying):
                t = Tmux(self, 40, as_xterm=lying)
                t.types("太郎\r", KANA_20)
                for width in ((13, 20, 27) if lying else (20, 13, 27)):
                    t.resize(width)
                    t.shows(layout(width, opening("太郎") + KANA_20))
                t.types("\x1b[D", "\x1b[D", "x", "\r")
                t.shows(layout(27, opening("太郎") + mountain_echo(KANA_20[:-2] + "x" + KANA_20[-2:])))

    def test_tmux_a_pane_split_and_joined_again(self):
        t = Tmux(self, 80)
        t.types("太郎\r", KANA_20 + KANA_20, "\x1b[H", "〇")
        t.tmux("split-window", "-h", "-d", "-l", "30", "exec sleep 300")
        until(lambda: int(t.tmux("display", "-p", "-t", "0", "#{pane_width}")) < 80, "the split")
        width = int(t.tmux("display", "-p", "-t", "0", "#{pane_width}"))
        line = "〇" + KANA_20 + KANA_20
        rows = layout(width, opening("太郎") + line)
        until(lambda: t.rows() == rows, "the rows")
        self.assertEqual(rows, t.rows())
        t.tmux("kill-pane", "-t", "1")
        t.shows(layout(80, opening("太郎") + line))
        t.types("\r")
        t.shows(layout(80, opening("太郎") + mountain_echo(line)))

    def test_gnu_screen_a_wrapped_line_drawn_again_at_each_width(self):
        for lying in (False, True):
            with self.subTest(environment_says_xterm=lying):
                s = GnuScreen(self, 40, cjk_width=False, as_xterm=lying)
                s.types("太郎\r", KANA_20)
                for width in ((13, 20, 27) if lying else (20, 13, 27)):
                    s.resize(width)
                    # The prompt and the line as plain text there; nothing above them lost.
                    s.shows(layout(width, "太郎＞" + KANA_20), last_only=True)
                    s.keeps(opening("太郎") + KANA_20, at_least=GREETING + KANA_20)
                s.types("\r")
                s.shows(layout(27, "太郎＞" + mountain_echo(KANA_20)), last_only=True)
                s.keeps(opening("太郎") + mountain_echo(KANA_20), at_least=GREETING + mountain_echo(KANA_20))


if __name__ == "__main__":
    for needed in ("tmux", "screen"):
        if shutil.which(needed) is None:
            print(f"this test needs Debian's {needed}: it is not installed", file=sys.stderr)
            sys.exit(1)
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
