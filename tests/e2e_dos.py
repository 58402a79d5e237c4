#!/usr/bin/env python3
"""wordlint and charorder as DOS programs, under DOS itself (DOSBox).

One DOSBox start runs every case from a batch file: each command with its
output redirected to a file, and its exit status read by an errorlevel
ladder. The outputs are then compared byte for byte, with the CR LF line
ends of DOS text mode. The cases are the host's end-to-end tables, plus
what only DOS shows: its own splitting of the command line, names cut to
eight characters, and text files as DOS writes them.

usage: e2e_dos.py IMAGE_DIR
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

import e2e_charorder
import e2e_wordlint
from e2e_wordlint import OPEN_FAILED, expected_report, heading

IMAGES = None  # the folder holding WORDLINT.COM and CHARORDE.COM
CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dosbox.conf")
USAGE = e2e_charorder.USAGE

# Word files of the DOS cases, by their 8.3 names.
FILES = {
    "WORD.LST": b"apple\r\nPear\r\nplum\r\n",
    "DOSTEXT.LST": b"good\r\nBad Word\r\n\r\nlast\x1aHIDDEN\r\n",
    "ONE.LST": b"One\n",
}
FOLDERS = ["WORDS"]

# (what, command line, output with LF line ends, exit status)
DOS_CASES = [
    ("charorder, a quoted argument", b'CHARORDE "hello world"', b" dehllloorw\n", 0),
    ("charorder typed in full", b"CHARORDER Banana", b"Baaann\n", 0),
    ("charorder, an empty pair of quotes", b'CHARORDE ""', USAGE, 2),
    ("charorder, a quoted part inside a word", b'CHARORDE ab"cd ef"gh', USAGE, 2),
    ("charorder, a backslash before a quote", b'CHARORDE \\"ab', b'"ab\n', 0),
    ("charorder, a backslash in quotes", b'CHARORDE "b\\"a c"', b' "abc\n', 0),
    ("charorder, a quote left open", b'CHARORDE "ba c', b" abc\n", 0),
    ("charorder, blanks and a tab around", b"CHARORDE  \t cba \t", b"abc\n", 0),
    ("charorder, bytes from 128 on", b"CHARORDE \xfe\x80\xe9zA1", b"1Az\x80\xe9\xfe\n", 0),
    ("wordlint, the default word.lst", b"WORDLINT", heading(b"word.lst") + b"Pear\n\n", 0),
    ("wordlint, CR LF and Ctrl-Z", b"WORDLINT DOSTEXT.LST",
     heading(b"DOSTEXT.LST") + b"Bad Word\n\n", 0),
    ("wordlint, only the first argument", b"WORDLINT ONE.LST WORD.LST",
     heading(b"ONE.LST") + b"One\n\n", 0),
    ("wordlint, a missing file", b"WORDLINT MISSING.LST", heading(b"MISSING.LST") + OPEN_FAILED, 3),
    ("wordlint, a directory", b"WORDLINT WORDS", heading(b"WORDS") + OPEN_FAILED, 3),
]

# Run with only a few KB of memory left (LOADFIX takes the rest): DOS
# loads each program in a block smaller than its image, .bss and stack.
LOADFIX_KB = 624
NOT_ENOUGH_MEMORY = b"Not enough memory!\n"
LOW_MEMORY_CASES = [
    ("wordlint, too little memory", b"WORDLINT WORD.LST", NOT_ENOUGH_MEMORY, 8),
    ("charorder, too little memory", b"CHARORDE abc", NOT_ENOUGH_MEMORY, 8),
]

COMMAND_LINE_MAX = 126
UNTYPABLE = set(b'"<>|%\x7f\xff') | set(range(32))


def typed(args):
    """The DOS command tail that hands charorder these arguments, or None
    when DOS can't: an empty argument, a byte that the shell takes for its
    own, or a line too long."""
    words = []
    for arg in args:
        if not arg or UNTYPABLE & set(arg):
            return None
        words.append(b'"' + arg + b'"' if b" " in arg else arg)
    line = b" ".join([b"CHARORDE"] + words)
    return line if len(line) <= COMMAND_LINE_MAX else None


def host_cases(files):
    """The host's end-to-end tables, as far as DOS can run them."""
    cases = []
    for n, (what, data, report) in enumerate(e2e_wordlint.WordFileContents.CASES):
        name = "W%d.LST" % n
        files[name] = data
        cases.append(("wordlint, " + what, b"WORDLINT " + name.encode(),
                      heading(name.encode()) + report, 0))
    for what, args, out, status in e2e_charorder.Charorder.CASES:
        line = typed(args)
        if line is not None:
            cases.append(("charorder, " + what, line, out, status))
    # A list that crosses the reader's buffer and the output's 512-byte
    # blocks many times.
    rng = random.Random(11)
    alphabet = b"abcdefghijklmnopqrstuvwxyz" * 4 + b"\r\rQ 9\x00"
    data = b"\n".join(bytes(rng.choice(alphabet) for _ in range(rng.randrange(90)))
                      for _ in range(1500))
    files["MEDIUM.LST"] = data
    cases.append(("wordlint, a list of 60 KB", b"WORDLINT MEDIUM.LST",
                  heading(b"MEDIUM.LST") + expected_report(data), 0))
    return cases


def status_ladder():
    """STATUS.BAT N: appends 'N status' to STATUS.TXT. 'if errorlevel K'
    means K or more, so the ladder runs from 255 down."""
    lines = ["IF ERRORLEVEL %d GOTO S%d" % (k, k) for k in range(255, -1, -1)]
    for k in range(256):
        lines += [":S%d" % k, "ECHO %%1 %d>>STATUS.TXT" % k, "GOTO END"]
    lines.append(":END")
    return ("\r\n".join(lines) + "\r\n").encode()


def run_under_dos(drive, command_lines, low_memory_lines=()):
    """Runs each command line in one DOSBox start, with the folder drive as
    C: and the current folder, then each of low_memory_lines with only a
    few KB of memory left, and gives for each its output (as DOS wrote it,
    CR LF line ends and all) and its exit status, either None where it was
    never recorded. Leaves its own files on the drive: RUN.BAT, STATUS.BAT,
    STATUS.TXT and the outputs On.TXT."""
    with open(os.path.join(drive, "STATUS.BAT"), "wb") as f:
        f.write(status_ladder())
    # The redirection comes first: DOSBox would take a '>' after an open
    # quote for part of the arguments.
    batch = []
    command_lines = list(command_lines) + list(low_memory_lines)
    for n, line in enumerate(command_lines):
        if low_memory_lines and n == len(command_lines) - len(low_memory_lines):
            batch.append(b"LOADFIX -%d >NUL" % LOADFIX_KB)
        batch += [b">O%d.TXT " % n + line, b"CALL STATUS.BAT %d" % n]
    if low_memory_lines:
        batch.append(b"LOADFIX -F >NUL")
    with open(os.path.join(drive, "RUN.BAT"), "wb") as f:
        f.write(b"\r\n".join(batch + [b"exit"]) + b"\r\n")

    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    subprocess.run(["dosbox", "-conf", CONFIG, "-noconsole", "-c", "mount c " + drive,
                    "-c", "c:", "-c", "RUN.BAT"], cwd=drive, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=300, check=True)

    def read(name):
        path = os.path.join(drive, name)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    statuses = dict(line.split() for line in (read("STATUS.TXT") or b"").decode().splitlines())
    return [(read("O%d.TXT" % n), int(statuses[str(n)]) if str(n) in statuses else None)
            for n in range(len(command_lines))]


class UnderDos(unittest.TestCase):
    def test_cases(self):
        files = dict(FILES)
        cases = DOS_CASES + host_cases(files)
        with tempfile.TemporaryDirectory() as drive:
            for name, data in files.items():
                with open(os.path.join(drive, name), "wb") as f:
                    f.write(data)
            for name in FOLDERS:
                os.mkdir(os.path.join(drive, name))
            for image in ("WORDLINT.COM", "CHARORDE.COM"):
                shutil.copy(os.path.join(IMAGES, image), drive)
            results = run_under_dos(drive, [line for _, line, _, _ in cases],
                                    [line for _, line, _, _ in LOW_MEMORY_CASES])
        for (what, line, out, status), result in zip(cases + LOW_MEMORY_CASES, results):
            with self.subTest(what, command=line):
                self.assertEqual(result, (out.replace(b"\n", b"\r\n"), status))


if __name__ == "__main__":
    IMAGES = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
