#!/usr/bin/env python3
"""wordlint end to end: the built program on real files, its standard output
compared byte for byte and its exit status.

usage: e2e_wordlint.py WORDLINT OUTPUT_FAULTS   (the library output_faults.cpp, built)
"""
import fcntl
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
import termios
import threading
import time
import tty
import unittest

import host_runs

WORDLINT = None  # set from the command line

# The resizing of a pipe, as Linux numbers it where Python doesn't.
F_SETPIPE_SZ = getattr(fcntl, "F_SETPIPE_SZ", 1031)
F_GETPIPE_SZ = getattr(fcntl, "F_GETPIPE_SZ", 1032)

OPEN_FAILED = b"\a\a\aCannot open Wordfile!"
READ_FAILED = b"\a\a\aCannot read Wordfile!"
WRITE_FAILED = host_runs.WRITE_FAILED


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

    def run_logged(self, *args, fault="", reads_of=None, pipes=None, **how):
        """A run with the library preloaded, and the calls that it logged in
        their order: ("write", size, wrote) for each write to standard
        output, wrote false where it failed; ("grow", size, granted) for
        each request that the pipe on standard output be resized; and
        ("read", count) for each read of the file at the path reads_of.
        pipes gives the system's pipes (host_runs.environment)."""
        log = os.path.join(self.dir, "calls.log")
        env = dict(host_runs.environment(fault, writes_log=log, **(pipes or {})),
                   READS_OF=reads_of or "")
        run = self.run_wordlint(*args, env=env, **how)
        calls = []
        if os.path.exists(log):
            with open(log) as f:
                for line in f.read().split("\n")[:-1]:
                    words = line.split()
                    if words[0] == "read":
                        calls.append(("read", int(words[1])))
                    elif words[0] == "grow":
                        calls.append(("grow", int(words[1]), words[2:] != ["failed"]))
                    else:
                        calls.append(("write", int(words[0]), words[1:] != ["failed"]))
            os.unlink(log)
        return run, calls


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

    def test_standard_input_closed(self):
        # With standard input closed, the word file opens as descriptor 0,
        # as any other file that the system gives the lowest free number.
        self.write("word.lst", b"good\nBad\n")
        self.write("other.lst", b"Other\n")
        for args, report in [([], heading(b"word.lst") + b"Bad\n\n"),
                             (["other.lst"], heading(b"other.lst") + b"Other\n\n")]:
            with self.subTest(args=args):
                self.check(args, report, 0, preexec_fn=lambda: os.close(0))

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
        run, calls = self.run_logged(*args, stdout=stdout)
        writes = [call for call in calls if call[0] == "write"]
        self.assertTrue(all(wrote for _, _, wrote in writes))
        return [size for _, size, _ in writes]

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

    def long_report(self):
        """A list whose report fills many blocks of each size, and ends in
        a part of one; its bad lines, of every length up to two pieces,
        make most of the list. Gives the report."""
        lines = [b"B" + b"a" * (i % 118) for i in range(30000)]
        data = b"\n".join(lines) + b"\n"
        self.write("word.lst", data)
        report = heading(b"word.lst") + expected_report(data)
        self.assertGreater(len(report), 4 * 262144)
        self.assertTrue(all(len(report) % block for block in (65536, 131072, 262144)))
        return report

    @staticmethod
    def in_blocks(length, block):
        """The writes of a report of that length in whole blocks, each in
        one write, and what is left of it in one more at the end: the bytes
        that a copy put past a block wait for the next."""
        return [("write", block, True)] * (length // block) + [("write", length % block, True)]

    def test_blocks_of_64_kib_to_a_file_and_dev_null(self):
        # A file or /dev/null takes a long report in blocks of 64 KiB, and
        # nothing is asked of it.
        report = self.long_report()
        with open(os.path.join(self.dir, "out.txt"), "w+b") as file, \
                open(os.devnull, "wb") as null:
            for what, stdout in [("a file", file), ("/dev/null", null)]:
                with self.subTest(what):
                    run, calls = self.run_logged("word.lst", stdout=stdout)
                    self.assertEqual(calls, self.in_blocks(len(report), 65536))
                    self.assertEqual(run.returncode, 0)
            file.seek(0)
            self.assertEqual(file.read(), report)

    MiB = 1 << 20

    # Into a pipe: wordlint asks for a pipe as large as the system lets a
    # program without privilege have, up to 1 MiB, and writes the blocks
    # that the pipe then holds whole, up to 256 KiB; where the system
    # refuses, the pipe and the blocks of 64 KiB stay. Each case: what;
    # the pipe's size before wordlint runs; the size above which the
    # system refuses a larger pipe for want of privilege (None: it
    # doesn't); what the system says is its limit, in
    # /proc/sys/fs/pipe-max-size (None: it can't be read); the requests
    # that wordlint makes, each a size and whether it was granted; the
    # pipe's size after, and the block.
    PIPES = [
        ("grown to 1 MiB", 64 << 10, None, b"1048576\n", [(MiB, True)], MiB, 256 << 10),
        ("no more than 1 MiB", 64 << 10, None, b"4194304\n", [(MiB, True)], MiB, 256 << 10),
        ("to the system's limit", 64 << 10, None, b"262144\n", [(256 << 10, True)], 256 << 10,
         256 << 10),
        ("a limit that is no power of two", 64 << 10, None, b"200000\n", [(128 << 10, True)],
         128 << 10, 128 << 10),
        ("a limit below the pipe's size", 64 << 10, None, b"4096\n", [], 64 << 10, 64 << 10),
        ("the limit unread, refused above it", 64 << 10, 512 << 10, None,
         [(MiB, False), (512 << 10, True)], 512 << 10, 256 << 10),
        ("the limit unreadable, refused above it", 64 << 10, 128 << 10, b"many\n",
         [(MiB, False), (512 << 10, False), (256 << 10, False), (128 << 10, True)], 128 << 10,
         128 << 10),
        ("refused", 64 << 10, 0, b"1048576\n",
         [(MiB, False), (512 << 10, False), (256 << 10, False), (128 << 10, False)], 64 << 10,
         64 << 10),
        ("a pipe of two pages, refused, as where the user's pipes hold their share", 8192, 0,
         b"1048576\n", [(size << 10, False) for size in (1024, 512, 256, 128, 64, 32, 16)], 8192,
         64 << 10),
        ("large enough already", MiB, None, b"1048576\n", [], MiB, 256 << 10),
        ("larger than the limit already, not shrunk", MiB, None, b"262144\n", [], MiB, 256 << 10),
    ]

    @staticmethod
    def pipe_size(fd, size=None):
        """The size of the pipe of fd, after resizing it to size if given."""
        if size is not None:
            fcntl.fcntl(fd, F_SETPIPE_SZ, size)
        return fcntl.fcntl(fd, F_GETPIPE_SZ)

    def run_into_pipe(self, reading, writing, pipes):
        """wordlint on word.lst into the pipe, read to its end as it comes;
        the run, its output and the calls it logged."""
        out = []
        reader = threading.Thread(target=lambda: out.append(host_runs.read_all(reading)))
        reader.start()
        try:
            run, calls = self.run_logged("word.lst", stdout=writing, pipes=pipes)
        finally:
            os.close(writing)
            reader.join()
        return run, out[0], calls

    def test_blocks_that_fit_the_pipe(self):
        report = self.long_report()
        limit_file = self.write("pipe-max-size", b"")
        for what, before, refused_above, limit, grows, after, block in self.PIPES:
            with self.subTest(what):
                reading, writing = os.pipe()
                try:
                    self.assertEqual(self.pipe_size(writing, before), before,
                                     "the system gives no pipe of %d bytes" % before)
                    if limit is not None:
                        with open(limit_file, "wb") as f:
                            f.write(limit)
                    pipes = dict(pipe_size_limit="" if refused_above is None else str(refused_above),
                                 pipe_max_size=limit_file if limit is not None else
                                 os.path.join(self.dir, "missing"))
                    run, out, calls = self.run_into_pipe(reading, writing, pipes)
                    self.assertEqual((out, run.returncode), (report, 0))
                    self.assertEqual(calls, [("grow", size, granted) for size, granted in grows]
                                     + self.in_blocks(len(report), block))
                    self.assertEqual(self.pipe_size(reading), after)
                finally:
                    os.close(reading)

    def test_named_pipe(self):
        # A named pipe is a pipe: it is grown, and gets the blocks that fit.
        report = self.long_report()
        fifo = os.path.join(self.dir, "fifo")
        os.mkfifo(fifo)
        reading = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        os.set_blocking(reading, True)
        try:
            writing = os.open(fifo, os.O_WRONLY)
            limit = self.write("pipe-max-size", b"1048576\n")
            run, out, calls = self.run_into_pipe(reading, writing, dict(pipe_max_size=limit))
            self.assertEqual((out, run.returncode), (report, 0))
            self.assertEqual(calls, [("grow", self.MiB, True)] + self.in_blocks(len(report), 256 << 10))
        finally:
            os.close(reading)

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
        self.assertEqual((run.returncode, run.stderr), (1, self.written(WRITE_FAILED)))

    def test_many_bad_words(self):
        self.write("word.lst", b"Bad\n" * 200000)
        run = self.run_to_full_device()
        self.assertEqual((run.returncode, run.stderr), (1, self.written(WRITE_FAILED)))

    def test_other_statuses_stay(self):
        # And the failed write is told all the same.
        for args, status in [(["missing.lst"], 3), (["/proc/self/mem"], 4)]:
            with self.subTest(args=args):
                run = self.run_to_full_device(*args)
                self.assertEqual((run.returncode, run.stderr),
                                 (status, self.written(WRITE_FAILED)))


class OutputFaults(WordlintTest):
    """Standard output that fails only at its close, a write that writes
    nothing, and writes that signals interrupt."""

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
                                 (out, status, WRITE_FAILED))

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
                                 (b"", status, WRITE_FAILED))

    def test_interrupted_writes(self):
        # A signal that stops a write before its end takes nothing from the
        # report, which fills the pipe, grown to 1 MiB, twice over.
        data = b"good\nBad\n" * 500000
        self.write("word.lst", data)
        env = host_runs.environment("interrupt")
        with subprocess.Popen([*host_runs.WRAPPER, WORDLINT], cwd=self.dir, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=env) as wordlint:
            out = host_runs.read_interrupted(wordlint)
            self.assertEqual((out, wordlint.wait(timeout=300), wordlint.stderr.read()),
                             (heading(b"word.lst") + b"Bad\n\n" * 500000, 0, b""))


class WritesThatFail(WordlintTest):
    """A write to standard output that fails ends the run's output: what it
    held is not sent again, the list is read no further, and the run ends
    with status 1 and says so on standard error."""

    def test_first_write_fails_once(self):
        # The disk fails the first write, and would take the next: a block
        # whose write failed is dropped, not written again at the close, so
        # the output holds nothing of it, nor of anything after it. A short
        # report fails at the close, a long one at its first block.
        cases = [("short report", b"good\nBad\n"), ("long report", b"Bad\n" * 100000)]
        for what, data in cases:
            with self.subTest(what):
                self.write("word.lst", data)
                with open(os.path.join(self.dir, "out.txt"), "w+b") as out:
                    run, calls = self.run_logged("word.lst", fault="first", stdout=out)
                    out.seek(0)
                    self.assertEqual(out.read(), b"")
                self.assertEqual([wrote for _, _, wrote in calls], [False])
                self.assertEqual((run.returncode, run.stderr), (1, WRITE_FAILED))

    def test_reading_stops_at_the_failed_write(self):
        # Every write fails, as to a full disk (ENOSPC) or a failing one
        # (EIO): once one has failed, nothing more could be written, and the
        # rest of the list is not read. The list's report fills many blocks,
        # read in many runs.
        data = b"good\nBad\n" * 200000
        path = self.write("word.lst", data)
        for what, fault, output in [("a full disk", "", "/dev/full"), ("EIO", "eio", os.devnull)]:
            with self.subTest(what):
                with open(output, "wb") as out:
                    run, calls = self.run_logged(path, fault=fault, reads_of=path, stdout=out)
                self.assertEqual((run.returncode, run.stderr), (1, WRITE_FAILED))
                writes = [call for call in calls if call[0] == "write"]
                self.assertEqual(len(writes), 1)
                self.assertFalse(writes[0][2])
                self.assertEqual(calls[-1], writes[0], "the list was read after the failed write")
                read = sum(call[1] for call in calls if call[0] == "read")
                self.assertTrue(0 < read < len(data), "read %d bytes of %d" % (read, len(data)))


class TextEnds(WordlintTest):
    """Where the text of the list ends: at its first Ctrl-Z, after which
    nothing is read; and at the end of the file, which a terminal gives
    once for each Ctrl-D typed."""

    def test_nothing_read_past_ctrl_z(self):
        # What follows a Ctrl-Z is no part of the text, however long: it is
        # not reported, and no read goes past the one that brought the
        # Ctrl-Z. The list is read 128 KiB at a time: the Ctrl-Z stands in
        # the first read, in a later one, and as the last byte of the first,
        # in a line begun; more than a read's worth follows it.
        cases = [("in the first read", b"good\n\x1a" + b"x" * 140000 + b"\nBad\n"),
                 ("in a later read", b"Cap\n" * 60000 + b"\x1a" + b"x" * 300000 + b"\nBad\n"),
                 ("at the end of a read", b"a" * 131068 + b"Bad\x1a" + b"Bad\n" * 40000)]
        for what, data in cases:
            with self.subTest(what):
                path = self.write("word.lst", data)
                run, calls = self.run_logged(path, reads_of=path)
                self.assertEqual((run.stdout, run.returncode),
                                 (heading(path.encode()) + expected_report(data), 0))
                ctrl_z, offset = data.index(b"\x1a"), 0
                for call in calls:
                    if call[0] == "read":
                        self.assertLessEqual(offset, ctrl_z, "a read began past the Ctrl-Z")
                        offset += call[1]
                self.assertGreater(offset, ctrl_z)

    def test_end_of_file_at_a_terminal(self):
        # At a terminal, Ctrl-D at the start of a line ends the file; after
        # a line without its line feed, the first Ctrl-D sends that line
        # and the next ends the file. That end is the end: whatever is typed
        # after it is the next program's to read, not wordlint's, which
        # reports the last line and stops without waiting for more.
        cases = [("last line with its line feed", b"good\nBad\n\x04", b"Bad\n\n"),
                 ("last line without a line feed", b"good\nBad\x04\x04", b"Bad\n"),
                 ("nothing", b"\x04", b"")]
        for what, typed, report in cases:
            with self.subTest(what):
                terminal, program_end = pty.openpty()
                try:
                    attributes = termios.tcgetattr(program_end)
                    attributes[3] &= ~termios.ECHO  # the typing isn't shown back
                    attributes[6][termios.VEOF] = b"\x04"
                    termios.tcsetattr(program_end, termios.TCSANOW, attributes)
                    # All that is typed is there before wordlint reads: the
                    # lines after the end of the file too.
                    os.write(terminal, typed + b"Late\n\x04")
                    run = self.run_wordlint("/dev/stdin", stdin=program_end)
                finally:
                    os.close(program_end)
                    os.close(terminal)
                self.assertEqual((run.stdout, run.returncode), (heading(b"/dev/stdin") + report, 0))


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
                  255, WRITE_FAILED)]
        for what, name, output_fault, out, status, err in cases:
            with self.subTest(what):
                env = host_runs.environment(output_fault, file_fault="close")
                run = self.run_wordlint(name, env=env)
                self.assertEqual((run.stdout, run.returncode, run.stderr), (out, status, err))


if __name__ == "__main__":
    WORDLINT, host_runs.LIBRARY = map(os.path.abspath, sys.argv[1:3])
    del sys.argv[1:3]
    unittest.main(verbosity=2)
