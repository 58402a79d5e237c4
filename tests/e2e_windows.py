#!/usr/bin/env python3
"""wordlint.exe and charorder.exe, the Windows programs, under wine.

Each program is started with a command line as it would be typed, which
run_command_line.exe hands over byte for byte, so that the Windows C
runtime splits it: wine itself would make one of its own arguments by
quoting each. The outputs are compared byte for byte, with the CR LF line
ends of text mode, and the exit statuses as Windows gives them. The cases
are the host's end-to-end tables, the command lines that Windows splits
otherwise than DOS, and what the file services answer (file_io_probe.exe).

usage: e2e_windows.py PROGRAM_DIR TOOL_DIR
"""
import os
import pty
import random
import re
import resource
import subprocess
import sys
import tempfile
import unittest

import e2e_charorder
import e2e_wordlint
from e2e_wordlint import OPEN_FAILED, heading

PROGRAMS, TOOLS = None, None  # set from the command line
WINE = None  # the wine that every test runs in, started with the module

# Windows' limit on a command line, its terminating byte included.
COMMAND_LINE_MAX = 32767
USAGE = e2e_charorder.USAGE


def windows_path(path):
    """The name wine gives a host path: a new prefix maps the root to Z:."""
    return b"Z:" + os.path.abspath(path).encode().replace(b"/", b"\\")


def command_tail(args):
    """The arguments written so that the Windows C runtime splits them out
    again, as Python writes them for it: in double quotes where they hold a
    blank or a tab or are empty, each double quote after a backslash, and
    the backslashes before a quote, the closing one included, doubled. Each
    byte is a character of its own, as in code page 1252."""
    texts = [arg.decode("latin-1") if isinstance(arg, bytes) else arg for arg in args]
    return subprocess.list2cmdline(texts).encode("latin-1")


def command_line(program, tail):
    """The command line that runs program (a host path) with the tail."""
    return command_tail([windows_path(program)]) + (b" " + tail if tail else b"")


# Now and then the host's address space randomization has put something
# where wine maps a page that Windows keeps at a fixed address, and wine's
# loader ends, with status 1, before the program starts (about one start
# in 1500, none with the randomization off). It says so on its channel
# "virtual", which the tests keep on for that alone. Where it ends so in
# the program that run_command_line.exe starts, that tells of it with its
# own status. Such a run is made again.
CUT_SHORT = b"err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018\n"
NOT_STARTED = rb"run_command_line: cannot start it: error \d+\r\n"
NOT_STARTED_STATUS = 126
STARTS = 3


def cut_short(run):
    """Whether wine ended the run before the program started, where its
    standard error is read."""
    if run.stdout or not isinstance(run.stderr, bytes) or not run.stderr.startswith(CUT_SHORT):
        return False
    told = run.stderr[len(CUT_SHORT):]
    if run.returncode == NOT_STARTED_STATUS:
        return re.fullmatch(NOT_STARTED, told) is not None
    return run.returncode == 1 and told == b""


class Wine:
    """A wine of its own: a new prefix in a temporary folder and one server
    kept running for it, so that each program starts in a few hundredths
    of a second instead of half a second or more. The first program that the
    server runs starts wine's own services, which last as long as it does:
    they get no pipe that a test reads, or every read of one would wait
    for them to end.

    Wine runs only as the owner of its prefix. As root, it runs without
    root's capabilities, as a user's programs do: its server opens the
    files, and a file closed to everybody is then closed to it too."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory()
        self.env = dict(os.environ, WINEPREFIX=os.path.join(self.folder.name, "prefix"),
                        WINEDEBUG="-all,err+virtual", WINEDLLOVERRIDES="mscoree,mshtml=",
                        # Code page 1252, where every byte is a character of its own.
                        LC_ALL="C.UTF-8")
        self.env.pop("DISPLAY", None)
        self.as_user = []
        if os.geteuid() == 0:
            self.as_user = ["setpriv", "--bounding-set=-all", "--inh-caps=-all"]
        quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL, env=self.env, timeout=300, check=True)
        os.mkdir(self.env["WINEPREFIX"])  # the server runs in it
        subprocess.run([*self.as_user, "wineserver", "-p"], **quiet)
        subprocess.run([*self.as_user, "wine", "wineboot"], **quiet)
        self.line_file = os.path.join(self.folder.name, "command_line.txt")

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=300)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=300)
        self.folder.cleanup()

    def start(self, program, *args, **how):
        """Runs a Windows program with wine's own quoting of args. A run
        that wine cut short is made again."""
        for _ in range(STARTS):
            run = subprocess.run([*self.as_user, "wine", program, *args], env=self.env,
                                 timeout=300, **how)
            if not cut_short(run):
                break
            print("wine cut a start of %s short; starting it again" % program, file=sys.stderr)
        return run

    def run(self, line, **how):
        """Runs a command line as typed."""
        with open(self.line_file, "wb") as f:
            f.write(line)
        return self.start(os.path.join(TOOLS, "run_command_line.exe"), self.line_file, **how)


def written(text):
    """text as a program writes it out in text mode: CR LF line ends."""
    return text.replace(b"\n", b"\r\n")


def wordlint():
    return os.path.join(PROGRAMS, "wordlint.exe")


def charorder():
    return os.path.join(PROGRAMS, "charorder.exe")


class UnderWine:
    """The host's end-to-end tests of wordlint, run on wordlint.exe; all
    but those of a small stack, which a Windows program gets from its
    own header, not from its parent."""

    def run_wordlint(self, *args, stdout=subprocess.PIPE, **how):
        return WINE.run(command_line(wordlint(), command_tail(args)), cwd=self.dir, stdout=stdout,
                        stderr=subprocess.PIPE, **how)

    def written(self, text):
        return written(text)


class WordFileContents(UnderWine, e2e_wordlint.WordFileContents):
    pass


class CommandLine(UnderWine, e2e_wordlint.CommandLine):
    def test_unreadable_file(self):
        # Without root's capabilities (Wine), as the owner of its prefix.
        os.chmod(self.write("secret.lst", b"Secret\n"), 0)
        self.check(["secret.lst"], heading(b"secret.lst") + OPEN_FAILED, 3)

    def test_list_through_a_pipe_in_pauses(self):
        self.skipTest("Windows has no file name for standard input")


class OutputFailure(UnderWine, e2e_wordlint.OutputFailure):
    pass


class Charorder(e2e_charorder.Charorder):
    """The host's table of charorder, as far as a Windows command line
    holds the arguments."""

    @property
    def CASES(self):
        return [case for case in e2e_charorder.Charorder.CASES
                if len(self.command_line(case[1])) < COMMAND_LINE_MAX]

    def command_line(self, args):
        return command_line(charorder(), command_tail(args))

    def run_charorder(self, args, **how):
        return WINE.run(self.command_line(args), **how)

    def written(self, text):
        return written(text)


# A command line near Windows' limit: an argument of 32000 bytes, sorted whole.
LONG = bytes(random.Random(5).choice(b"abc xyz0189") for _ in range(32000))

# (what, command tail as typed, output with LF line ends, exit status):
# where the Windows C runtime splits a line otherwise than the DOS
# programs do, and where alike.
COMMAND_LINES = [
    ("a quoted part inside a word", b'ab"cd ef"gh', b" abcdefgh\n", 0),
    ("an empty pair of quotes", b'""', b"\n", 0),
    ("two backslashes before a quote", b'a\\\\"b c"', b" \\abc\n", 0),
    ("a backslash before a quote", b'\\"ab', b'"ab\n', 0),
    ("a backslash before a quote, in quotes", b'"b\\"a c"', b' "abc\n', 0),
    ("backslashes before no quote", b"c\\b\\a", b"\\\\abc\n", 0),
    ("a quote left open", b'"ba c', b" abc\n", 0),
    ("blanks and a tab around", b" \t cba \t", b"abc\n", 0),
    ("two arguments", b"ab cd", USAGE, 2),
    ("a star is no wildcard", b"*", b"*\n", 0),
    ("bytes from 128 on", b"\xfe\x80\xe9zA1", b"1Az\x80\xe9\xfe\n", 0),
    ("an argument of 32000 bytes", command_tail([LONG]), bytes(sorted(LONG)) + b"\n", 0),
]


class Splitting(unittest.TestCase):
    def test_command_lines(self):
        self.assertLess(len(command_line(charorder(), command_tail([LONG]))), COMMAND_LINE_MAX)
        for what, tail, out, status in COMMAND_LINES:
            with self.subTest(what, tail=tail[:40]):
                run = WINE.run(command_line(charorder(), tail), cwd=PROGRAMS, capture_output=True)
                self.assertEqual((run.stdout, run.returncode, run.stderr), (written(out), status, b""))

    def test_name_of_the_word_file(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "my words.lst"), "wb") as f:
                f.write(b"Fine\r\n")
            run = WINE.run(command_line(wordlint(), b'my" "words.lst'), cwd=folder,
                           capture_output=True)
        self.assertEqual((run.stdout, run.returncode),
                         (written(heading(b"my words.lst") + b"Fine\n\n"), 0))


class FileNames(e2e_wordlint.WordlintTest):
    """Names that Windows' ANSI code page can't hold: wordlint.exe takes its
    arguments in UTF-8 (its manifest gives it that code page), opens the
    file, and names it in the heading as it was given. Wine hands it each
    name from the host's UTF-8, as Windows from a console's command line."""

    NAMES = ["словарь.lst", "単語.lst", "wörter.lst"]

    def test_word_file_of_any_name(self):
        for name in self.NAMES:
            with self.subTest(name):
                self.write(name, b"good\r\nBad\r\n")
                run = WINE.start(wordlint(), name, cwd=self.dir, capture_output=True)
                self.assertEqual((run.stdout, run.returncode, run.stderr),
                                 (written(heading(name.encode()) + b"Bad\n\n"), 0, b""))

    def test_word_file_of_any_name_as_its_own_output(self):
        # The self-output check opens the file by the same name.
        for name in self.NAMES:
            with self.subTest(name):
                path = self.write(name, b"Abc\r\n")
                run = WINE.start("cmd", "/c", windows_path(wordlint()).decode(), name, ">>" + name,
                                 cwd=self.dir, capture_output=True)
                self.assertEqual((run.returncode, run.stderr), (3, written(b"Wordfile is the output!\n")))
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), b"Abc\r\n")


class FileServices(e2e_wordlint.WordlintTest):
    """What the file services answer about the word file and about
    standard output, as file_io_probe.exe prints it."""

    def probe(self, tail, in_cmd=False, **how):
        """The probe's answers, the bytes it read and its status. In cmd,
        the tail may redirect the output."""
        line = command_line(os.path.join(TOOLS, "file_io_probe.exe"), tail)
        run = WINE.run(b"cmd /c " + line if in_cmd else line, cwd=self.dir,
                       stderr=subprocess.PIPE, **how)
        answers, _, data = run.stderr.partition(b"\n")
        return answers, data, run.returncode

    def test_bytes_read_untouched(self):
        for data in [b"", b"a\r\nb\rc\x1ad\r\n\x00\xff\x1a", bytes(range(256)) * 3]:
            with self.subTest(data=data[:20]):
                self.write("list.lst", data)
                self.assertEqual(self.probe(b"list.lst", stdout=subprocess.DEVNULL)[1:], (data, 0))

    def test_not_opened(self):
        os.mkdir(os.path.join(self.dir, "words"))
        for name in [b"words", b"missing.lst"]:
            with self.subTest(name):
                self.assertEqual(self.probe(name, stdout=subprocess.DEVNULL)[1:], (b"", 3))

    def test_output_is_interactive_on_the_console_alone(self):
        self.write("list.lst", b"")
        console, terminal = pty.openpty()
        with open(os.path.join(self.dir, "out.txt"), "wb") as file:
            outputs = [("a file", file, False), ("a pipe", subprocess.PIPE, False),
                       ("/dev/null", subprocess.DEVNULL, False), ("a terminal", terminal, True)]
            for what, stdout, interactive in outputs:
                with self.subTest(what):
                    answers, _, _ = self.probe(b"list.lst", stdout=stdout)
                    self.assertEqual(answers, b"interactive %d, output 0" % interactive)
        os.close(terminal)
        os.close(console)
        answers, _, _ = self.probe(b"list.lst >NUL", in_cmd=True)
        self.assertEqual(answers, b"interactive 0, output 0")

    def test_file_is_output(self):
        # cmd opens the file that it redirects the output to, as a Windows
        # program opens one; wine can't tell a host file's index.
        self.write("list.lst", b"apple\r\n")
        self.write("other.lst", b"apple\r\n")
        os.link(os.path.join(self.dir, "list.lst"), os.path.join(self.dir, "link.lst"))
        names = [(b"list.lst", True), (b"link.lst", True), (windows_path(self.dir) + b"\\list.lst", True),
                 (b"other.lst", False), (b"missing.lst", False)]
        for name, output in names:
            with self.subTest(name):
                answers, _, _ = self.probe(name + b" >>list.lst", in_cmd=True)
                self.assertEqual(answers, b"interactive 0, output %d" % output)
        answers, _, _ = self.probe(b"list.lst", stdout=subprocess.PIPE)
        self.assertEqual(answers, b"interactive 0, output 0")


class WordFileAsItsOwnOutput(e2e_wordlint.WordlintTest):
    """wordlint.exe refuses a word file that cmd has opened as its output,
    as the Linux program does: it would read its own report again and
    again. A limit on the size of a file stops it if it doesn't."""

    def test_refused(self):
        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))
        data = b"Abc\r\n" * 1000
        path = self.write("self.lst", data)
        line = b"cmd /c " + command_line(wordlint(), b"self.lst >>self.lst")
        run = WINE.run(line, cwd=self.dir, capture_output=True, preexec_fn=limit_file_size)
        self.assertEqual((run.returncode, run.stdout, run.stderr),
                         (3, b"", written(b"Wordfile is the output!\n")))
        with open(path, "rb") as f:
            self.assertEqual(f.read(), data)


def setUpModule():
    global WINE
    WINE = Wine()


def tearDownModule():
    WINE.close()


if __name__ == "__main__":
    PROGRAMS, TOOLS = map(os.path.abspath, sys.argv[1:3])
    del sys.argv[1:3]
    unittest.main(verbosity=2)
