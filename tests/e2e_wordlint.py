#!/usr/bin/env python3
"""wordlint end to end: the built program on real files, its standard output
compared byte for byte and its exit status.

usage: e2e_wordlint.py WORDLINT OUTPUT_FAULTS   (the library output_faults.cpp, built)
"""
import os
import pty
import random
import resource
import select
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import tty
import unittest

import host_runs

WORDLINT = None  # set from the command line

OPEN_FAILED = b"\a\a\aCannot open Wordfile!"
READ_FAILED = b"\a\a\aCannot read Wordfile!"


def heading(name):
    return b"The following words test bad in the file " + name + b":\n"


def expected_report(data, limit=59):
    """The bad pieces of a word file, each followed by a line feed, as DOS
    text mode and the word rule make them: one byte at a time."""
    out, piece = [], b""
    for byte in data.split(b"\x1a")[0].replace(b"\r", b""):
        piece += bytes([byte])
        if byte == 10 or len(piece) == limit:
            out.append(piece)
            piece = b""
    if piece:
        out.append(piece)
    good = set(b"abcdefghijklmnopqrstuvwxyz\n\r")
    return b"".join(p + b"\n" for p in out if not set(p) <= good)


class WordlintTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name

    def tearDown(self):
        self.folder.cleanup()

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def run_wordlint(self, *args, stdout=subprocess.PIPE, user=(), program=None, **how):
        return subprocess.run([*user, *host_runs.WRAPPER, program or WORDLINT, *args], cwd=self.dir,
                              stdout=stdout, stderr=subprocess.PIPE, timeout=300, **how)

    def written(self, text):
        """text, with line feeds, as the program writes it out."""
        return text

    def check(self, args, out, status, err=b"", **how):
        run = self.run_wordlint(*args, **how)
        self.assertEqual(run.stdout, self.written(out))
        self.assertEqual(run.returncode, status)
        self.assertEqual(run.stderr, self.written(err))


class WordFileContents(WordlintTest):
    """What the file holds decides what is reported."""

    CASES = [
        ("empty file", b"", b""),
        ("good words and empty lines", b"apple\n\nbanana\n\n", b""),
        ("typical faults", b"Apple\ndon't\nre-use\nx2\nword \ncaf\xe9\nfine\n",
         b"Apple\n\ndon't\n\nre-use\n\nx2\n\nword \n\ncaf\xe9\n\n"),
        ("bad last line without line feed", b"good\nBad", b"Bad\n"),
        ("70 lower-case letters", b"a" * 70 + b"\n", b""),
        ("70 characters, the 65th upper case", b"a" * 64 + b"B" + b"a" * 5 + b"\n",
         b"aaaaaBaaaaa\n\n"),
        ("59 letters and a line feed", b"z" * 59 + b"\n", b""),
        ("bad line of 59 characters", b"B" + b"a" * 58 + b"\nok\n",
         b"B" + b"a" * 58 + b"\n"),
        ("long line bad in its first piece", b"a" * 10 + b"7" + b"a" * 60 + b"\n",
         b"a" * 10 + b"7" + b"a" * 48 + b"\n"),
        ("byte 0 makes a piece bad and is printed",
         b"abc\x00DEF\nabc\x00def\n", b"abc\x00DEF\n\nabc\x00def\n\n"),
        ("UTF-16 list", "ab\n".encode("utf-16-le"), b"a\x00b\x00\n\n\x00\n"),
        ("carriage returns dropped", b"apple\r\nBad\r\nm\rid\n", b"Bad\n\n"),
        ("carriage returns don't count towards 59",
         b"\r".join(b"ab" for _ in range(29)) + b"c\r\n", b""),
        ("Ctrl-Z ends the file", b"good\nBad\x1aMORE\n", b"Bad\n"),
        ("Ctrl-Z at the start", b"\x1aBAD\n", b""),
        ("control bytes and tab", b"a\tb\n\x07\n\x7f\n", b"a\tb\n\n\x07\n\n\x7f\n\n"),
        ("short bad lines that fill the report to its end", b"A\n" * 50000, b"A\n\n" * 50000),
    ]

    def test_contents(self):
        for what, data, report in self.CASES:
            with self.subTest(what):
                self.write("list.txt", data)
                self.check(["list.txt"], heading(b"list.txt") + report, 0)

    def test_large_file_crosses_buffers(self):
        # Several megabytes of lines of every length, with carriage returns
        # and faults, so pieces straddle each block the program reads.
        rng = random.Random(7)
        alphabet = b"abcdefghijklmnopqrstuvwxyz" * 8 + b"\rA 0\x00\xe9"
        lines = [bytes(rng.choice(alphabet) for _ in range(rng.randrange(140)))
                 for _ in range(2000)]
        data = b"\n".join(lines * 20) + b"\ntail"
        path = self.write("big.lst", data)
        self.check([path], heading(path.encode()) + expected_report(data), 0)


class CommandLine(WordlintTest):
    """Which file is read, and how failures end."""

    def test_default_word_file(self):
        self.write("word.lst", b"good\nBAD\n")
        self.check([], heading(b"word.lst") + b"BAD\n\n", 0)

    def test_default_word_file_missing(self):
        self.check([], heading(b"word.lst") + OPEN_FAILED, 3)

    def test_only_first_argument_counts(self):
        self.write("one.lst", b"One\n")
        self.check(["one.lst", "missing.lst"], heading(b"one.lst") + b"One\n\n", 0)

    def test_missing_file(self):
        self.check(["nothing.lst"], heading(b"nothing.lst") + OPEN_FAILED, 3)

    def test_directory(self):
        os.mkdir(os.path.join(self.dir, "words"))
        self.check(["words"], heading(b"words") + OPEN_FAILED, 3)

    def test_unreadable_file(self):
        path = self.write("secret.lst", b"Secret\n")
        os.chmod(path, 0)
        user = ()
        if os.geteuid() == 0:
            # Root reads any file: the case wants a user who may not. The
            # program and the folder are made theirs to reach.
            user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
            os.chmod(self.dir, 0o755)
        program = shutil.copy(WORDLINT, self.dir)
        self.check(["secret.lst"], heading(b"secret.lst") + OPEN_FAILED, 3,
                   user=user, program=program)

    def test_read_error(self):
        self.check(["/proc/self/mem"], heading(b"/proc/self/mem") + READ_FAILED, 4)

    def test_list_through_a_pipe_in_pauses(self):
        # Each read from the pipe gets what has come so far: a short read
        # is no end of the file.
        chunks = [b"good\nBad\nmi", b"dWay\n" + b"a" * 70, b"Z\nlast"]
        wordlint = subprocess.Popen([*host_runs.WRAPPER, WORDLINT, "/dev/stdin"], cwd=self.dir,
                                    stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            for chunk in chunks:
                time.sleep(0.1)
                wordlint.stdin.write(chunk)
                wordlint.stdin.flush()
            wordlint.stdin.close()
        except BrokenPipeError:
            pass  # it stopped reading early: its output tells what it saw
        out = wordlint.stdout.read()
        self.assertEqual((out, wordlint.wait()),
                         (heading(b"/dev/stdin") + expected_report(b"".join(chunks)), 0))

    def test_name_with_blanks(self):
        self.write("my words.lst", b"Fine\n")
        self.check(["my words.lst"], heading(b"my words.lst") + b"Fine\n\n", 0)

    def test_long_name_used_whole(self):
        name = "/".join(["d" * 90] * 3) + "/" + "w" * 120 + ".lst"
        self.write(name, b"Long\n")
        self.check([name], heading(name.encode()) + b"Long\n\n", 0)
        self.check([name + "x"], heading(name.encode() + b"x") + OPEN_FAILED, 3)


class SmallStack(WordlintTest):
    """A small stack is room enough."""

    def test_stack_of_256_kib(self):
        def limit_stack():
            resource.setrlimit(resource.RLIMIT_STACK, (256 * 1024, 256 * 1024))
        self.write("word.lst", b"good\nBad\n" * 1000)
        self.check([], heading(b"word.lst") + b"Bad\n\n" * 1000, 0, preexec_fn=limit_stack)


class WhereTheOutputGoes(WordlintTest):
    """A person at a terminal sees each bad line as it is found; a pipe, a
    file or /dev/null gets the report, its heading with it, in large
    blocks; the word file itself gets nothing."""

    FIRST, REST = b"good\nAbc\n", b"Def\n"

    def start(self, stdout):
        """wordlint reading a pipe, of which FIRST has come."""
        wordlint = subprocess.Popen([*host_runs.WRAPPER, WORDLINT, "/dev/stdin"], cwd=self.dir,
                                    stdin=subprocess.PIPE, stdout=stdout)
        wordlint.stdin.write(self.FIRST)
        wordlint.stdin.flush()
        return wordlint

    def finish(self, wordlint):
        wordlint.stdin.write(self.REST)
        wordlint.stdin.close()
        self.assertEqual(wordlint.wait(timeout=300), 0)

    @staticmethod
    def read_until(fd, length, seconds):
        """What fd gives within the time, up to length bytes."""
        got = b""
        deadline = time.monotonic() + seconds
        while len(got) < length:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                break
            try:
                chunk = os.read(fd, length - len(got))
            except OSError:  # a terminal whose other end is closed
                break
            if not chunk:
                break
            got += chunk
        return got

    def test_terminal_gets_each_bad_line_at_once(self):
        terminal, program_end = pty.openpty()
        tty.setraw(program_end)  # line feeds as they are, without CR
        wordlint = self.start(program_end)
        os.close(program_end)
        try:
            first = heading(b"/dev/stdin") + b"Abc\n\n"
            self.assertEqual(self.read_until(terminal, len(first), 60), first)
            self.finish(wordlint)
            self.assertEqual(self.read_until(terminal, 100, 10), b"Def\n\n")
        finally:
            os.close(terminal)

    def test_pipe_gets_the_report_at_the_end(self):
        wordlint = self.start(subprocess.PIPE)
        # The heading and the bad lines go out together, as a block.
        out = self.read_until(wordlint.stdout.fileno(), 1000, 1)
        self.finish(wordlint)
        self.assertEqual(out, b"")
        self.assertEqual(wordlint.stdout.read(), heading(b"/dev/stdin") + b"Abc\n\nDef\n\n")

    def writes(self, args, stdout):
        """The sizes of the writes in which wordlint's output went out."""
        log = os.path.join(self.dir, "writes.log")
        self.run_wordlint(*args, stdout=stdout, env=host_runs.environment(writes_log=log))
        with open(log) as f:
            sizes = [int(line) for line in f]
        os.unlink(log)
        return sizes

    def test_one_write_but_to_a_terminal(self):
        # A short report goes out in one write, heading and all, or with
        # the message after a failed open; to a terminal the heading goes
        # out first, and each bad line after it.
        # The bad lines lie in blocks of the scan of their own.
        self.write("word.lst", b"good\nBad\n" + b"a" * 70 + b"\nx2\n")
        report = heading(b"word.lst") + b"Bad\n\nx2\n\n"
        missing = heading(b"missing.lst") + OPEN_FAILED
        with open(os.path.join(self.dir, "out.txt"), "wb") as file, \
                open(os.devnull, "wb") as null:
            for what, stdout in [("a file", file), ("a pipe", subprocess.PIPE), ("/dev/null", null)]:
                with self.subTest(what):
                    self.assertEqual(self.writes(["word.lst"], stdout), [len(report)])
                    self.assertEqual(self.writes(["missing.lst"], stdout), [len(missing)])
        console, terminal = pty.openpty()
        try:
            sizes = self.writes(["word.lst"], terminal)
        finally:
            os.close(terminal)
            os.close(console)
        self.assertEqual(sizes[-2:], [len(b"Bad\n\n"), len(b"x2\n\n")])
        self.assertEqual(sum(sizes), len(report))

    def test_word_file_as_its_own_output(self):
        # Reading its own report again and again, wordlint would fill the
        # disk: a limit on the size of a file stops it first.
        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))
        data = b"Abc\n" * 1000
        path = self.write("self.lst", data)
        os.symlink("self.lst", os.path.join(self.dir, "link.lst"))
        for name in ("self.lst", "link.lst"):
            with self.subTest(name):
                with open(path, "ab") as out:
                    run = self.run_wordlint(name, stdout=out, preexec_fn=limit_file_size)
                self.assertEqual((run.returncode, run.stderr), (3, b"Wordfile is the output!\n"))
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), data)
        with open(os.path.join(self.dir, "other.txt"), "wb") as out:
            self.assertEqual(self.run_wordlint("self.lst", stdout=out).returncode, 0)

    def loop_device(self, path):
        """A loop device that holds the file at path, detached at the end
        of the test; the test is skipped where none can be had, as without
        root."""
        if os.geteuid() != 0 or shutil.which("losetup") is None:
            self.skipTest("a loop device needs root and losetup")
        made = subprocess.run(["losetup", "--find", "--show", path], capture_output=True)
        if made.returncode != 0:
            self.skipTest("no loop device: " + made.stderr.decode(errors="replace"))
        device = made.stdout.decode().strip()
        self.addCleanup(subprocess.run, ["losetup", "--detach", device], check=True)
        return device

    def test_block_device_as_its_own_output(self):
        # Its own output, a word list on a block device would be overwritten
        # by the report as it is read. The device is known by its number,
        # under any name: here its own and another node made for it.
        data = b"Abc\n" * 1024  # a whole number of sectors
        device = self.loop_device(self.write("disk.img", data))
        alias = os.path.join(self.dir, "alias")
        os.mknod(alias, stat.S_IFBLK | 0o600, os.stat(device).st_rdev)
        for name in (device, alias):
            with self.subTest(name):
                with open(device, "r+b") as out:
                    run = self.run_wordlint(name, stdout=out)
                self.assertEqual((run.returncode, run.stderr), (3, b"Wordfile is the output!\n"))
                with open(device, "rb") as f:
                    self.assertEqual(f.read(), data)
        # Another file may still be checked onto the device, and so may a
        # character device of the same numbers, which is another device
        # (one that can't be opened here: the heading is all that shows).
        self.write("other.lst", b"Other\n")
        character = os.path.join(self.dir, "character")
        os.mknod(character, stat.S_IFCHR | 0o600, os.stat(device).st_rdev)
        for name, report in [("other.lst", heading(b"other.lst") + b"Other\n\n"),
                             (character, heading(character.encode()))]:
            with self.subTest(name):
                with open(device, "r+b") as out:
                    self.assertEqual(self.run_wordlint(name, stdout=out).stderr, b"")
                with open(device, "rb") as f:
                    self.assertEqual(f.read(len(report)), report)

    def file_system(self):
        """A new file system of its own (tmpfs), unmounted at the end of
        the test; the test is skipped where none can be mounted, as
        without root."""
        if os.geteuid() != 0:
            self.skipTest("mounting a file system needs root")
        folder = tempfile.mkdtemp()
        self.addCleanup(os.rmdir, folder)
        made = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "wordlint-test", folder],
                              capture_output=True)
        if made.returncode != 0:
            self.skipTest("no tmpfs: " + made.stderr.decode(errors="replace"))
        self.addCleanup(subprocess.run, ["umount", folder], check=True)
        return folder

    def test_same_inode_on_another_file_system(self):
        # Each file system numbers its files from the same start: a file
        # on another one may have the output's inode number, and is
        # another file all the same.
        lists, outputs = self.file_system(), self.file_system()
        path = os.path.join(lists, "word.lst")
        output = os.path.join(outputs, "out.txt")
        for name, data in [(path, b"Abc\n"), (output, b"")]:
            with open(name, "wb") as f:
                f.write(data)
        if os.stat(path).st_ino != os.stat(output).st_ino:
            self.skipTest("the two file systems gave their first files other numbers")
        with open(output, "ab") as out:
            run = self.run_wordlint(path, stdout=out)
        self.assertEqual((run.returncode, run.stderr), (0, b""))
        with open(output, "rb") as f:
            self.assertEqual(f.read(), heading(path.encode()) + b"Abc\n\n")


class OutputFailure(WordlintTest):
    """Output that can't be written is never a success."""

    def run_to_full_device(self, *args):
        with open("/dev/full", "wb") as full:
            return self.run_wordlint(*args, stdout=full)

    def test_heading_only(self):
        self.write("word.lst", b"good\n")
        run = self.run_to_full_device()
        self.assertEqual((run.returncode, run.stderr), (1, self.written(b"Cannot write output!\n")))

    def test_many_bad_words(self):
        self.write("word.lst", b"Bad\n" * 200000)
        run = self.run_to_full_device()
        self.assertEqual((run.returncode, run.stderr), (1, self.written(b"Cannot write output!\n")))

    def test_other_statuses_stay(self):
        # And the failed write is told all the same.
        for args, status in [(["missing.lst"], 3), (["/proc/self/mem"], 4)]:
            with self.subTest(args=args):
                run = self.run_to_full_device(*args)
                self.assertEqual((run.returncode, run.stderr),
                                 (status, self.written(b"Cannot write output!\n")))


class OutputFaults(WordlintTest):
    """Standard output that fails only at its close, a write that writes
    nothing, and writes that signals interrupt."""

    WRITE_FAILED = b"Cannot write output!\n"

    def run_with_fault(self, fault, *args, **how):
        env = host_runs.environment(fault)
        return self.run_wordlint(*args, env=env, **how)

    def test_close_fails(self):
        # As on NFS with the disk full: every write went well, but the close
        # of the file says it failed. Each status stays, and the failure is
        # told.
        self.write("word.lst", b"good\nBad\n")
        cases = [("checked", "word.lst", heading(b"word.lst") + b"Bad\n\n", 1),
                 ("missing", "missing.lst", heading(b"missing.lst") + OPEN_FAILED, 3),
                 ("read error", "/proc/self/mem", heading(b"/proc/self/mem") + READ_FAILED, 4)]
        for what, name, out, status in cases:
            with self.subTest(what):
                run = self.run_with_fault("close", name)
                self.assertEqual((run.stdout, run.returncode, run.stderr),
                                 (out, status, self.WRITE_FAILED))

    def test_write_of_nothing(self):
        # Tried again, a write would write nothing again, for ever. The
        # heading's ends the output, and each status stays.
        self.write("good.lst", b"good\n")
        self.write("bad.lst", b"Bad\n" * 1000)
        for name, status in [("good.lst", 1), ("bad.lst", 1), ("missing.lst", 3),
                             ("/proc/self/mem", 4)]:
            with self.subTest(name):
                run = self.run_with_fault("nothing", name)
                self.assertEqual((run.stdout, run.returncode, run.stderr),
                                 (b"", status, self.WRITE_FAILED))

    def test_interrupted_writes(self):
        # A signal that stops a write before its end takes nothing from the
        # report.
        data = b"good\nBad\n" * 50000
        self.write("word.lst", data)
        env = host_runs.environment("interrupt")
        with subprocess.Popen([*host_runs.WRAPPER, WORDLINT], cwd=self.dir, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=env) as wordlint:
            out = host_runs.read_interrupted(wordlint)
            self.assertEqual((out, wordlint.wait(timeout=300), wordlint.stderr.read()),
                             (heading(b"word.lst") + b"Bad\n\n" * 50000, 0, b""))


class WordFileCloseFails(WordlintTest):
    """A word file whose close fails, as a file system may tell a fault only
    then: the run fails with its own status, which a read that failed
    outweighs, and which outweighs output that failed."""

    def test_statuses(self):
        self.write("word.lst", b"good\nBad\n")
        cases = [("the close alone", "word.lst", "", heading(b"word.lst") + b"Bad\n\n", 255, b""),
                 ("a read too", "/proc/self/mem", "", heading(b"/proc/self/mem") + READ_FAILED, 4,
                  b""),
                 ("the output's close too", "word.lst", "close", heading(b"word.lst") + b"Bad\n\n",
                  255, OutputFaults.WRITE_FAILED)]
        for what, name, output_fault, out, status, err in cases:
            with self.subTest(what):
                env = host_runs.environment(output_fault, file_fault="close")
                run = self.run_wordlint(name, env=env)
                self.assertEqual((run.stdout, run.returncode, run.stderr), (out, status, err))


if __name__ == "__main__":
    WORDLINT, host_runs.LIBRARY = map(os.path.abspath, sys.argv[1:3])
    del sys.argv[1:3]
    unittest.main(verbosity=2)
