#!/usr/bin/env python3
"""charorder end to end: the built program with real arguments, its standard
output compared byte for byte and its exit status.

usage: e2e_charorder.py CHARORDER OUTPUT_FAULTS   (the library output_faults.cpp, built)
"""
import os
import random
import subprocess
import sys
import unittest

import host_runs

CHARORDER = None  # set from the command line

USAGE = b"\nform: charorder STRING\n"
WRITE_FAILED = host_runs.WRITE_FAILED
HIGH = bytes(range(255, 127, -1))
LONG = bytes(random.Random(3).choice(range(1, 256)) for _ in range(100000))


class Charorder(unittest.TestCase):
    CASES = [
        ("blank sorts first", [b"hello world"], b" dehllloorw\n", 0),
        ("upper before lower", [b"Banana"], b"Baaann\n", 0),
        ("repeats kept", [b"aaa"], b"aaa\n", 0),
        ("digits, punctuation, letters", [b"zZ9!0a~A "], b" !09AZaz~\n", 0),
        ("bytes from 128 on come last", [HIGH + b"zA1\x7f"],
         b"1Az\x7f" + bytes(range(128, 256)) + b"\n", 0),
        ("every byte value", [bytes(range(255, 0, -1))], bytes(range(1, 256)) + b"\n", 0),
        ("80 characters", [b"dcba" * 20], b"a" * 20 + b"b" * 20 + b"c" * 20 + b"d" * 20 + b"\n", 0),
        ("a long argument, sorted whole", [LONG], bytes(sorted(LONG)) + b"\n", 0),
        ("one empty argument", [b""], b"\n", 0),
        ("no argument", [], USAGE, 2),
        ("two arguments", [b"ab", b"cd"], USAGE, 2),
    ]

    def run_charorder(self, args, **how):
        return subprocess.run([*host_runs.WRAPPER, CHARORDER, *args], timeout=300, **how)

    def written(self, text):
        """text, with line feeds, as the program writes it out."""
        return text

    def test_cases(self):
        for what, args, out, status in self.CASES:
            with self.subTest(what):
                run = self.run_charorder(args, capture_output=True)
                self.assertEqual((run.stdout, run.returncode, run.stderr),
                                 (self.written(out), status, b""))

    def test_output_that_cant_be_written(self):
        with open("/dev/full", "wb") as full:
            run = self.run_charorder([b"abc"], stdout=full, stderr=subprocess.PIPE)
            self.assertEqual((run.returncode, run.stderr), (1, self.written(b"Cannot write output!\n")))
            usage = self.run_charorder([], stdout=full, stderr=subprocess.PIPE)
            self.assertEqual((usage.returncode, usage.stderr),
                             (2, self.written(b"Cannot write output!\n")))


class OutputFaults(unittest.TestCase):
    """Standard output that fails only at its close, a write that writes
    nothing, and writes that signals interrupt."""

    def run_with_fault(self, fault, args):
        return subprocess.run([*host_runs.WRAPPER, CHARORDER, *args], capture_output=True,
                              timeout=300, env=host_runs.environment(fault))

    def test_close_fails(self):
        # As on NFS with the disk full: the write went well, but the close
        # of the file says it failed. The usage text keeps its status.
        for args, out, status in [([b"cba"], b"abc\n", 1), ([], USAGE, 2)]:
            with self.subTest(args=args):
                run = self.run_with_fault("close", args)
                self.assertEqual((run.stdout, run.returncode, run.stderr),
                                 (out, status, WRITE_FAILED))

    def test_write_of_nothing(self):
        # Tried again, it would write nothing again, for ever.
        run = self.run_with_fault("nothing", [b"cba"])
        self.assertEqual((run.stdout, run.returncode, run.stderr), (b"", 1, WRITE_FAILED))

    def test_interrupted_writes(self):
        # An argument near Linux's limit, twice what a pipe holds.
        text = bytes(random.Random(4).choice(range(1, 256)) for _ in range(131000))
        env = host_runs.environment("interrupt")
        with subprocess.Popen([*host_runs.WRAPPER, CHARORDER, text], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=env) as charorder:
            out = host_runs.read_interrupted(charorder)
            self.assertEqual((out, charorder.wait(timeout=300), charorder.stderr.read()),
                             (bytes(sorted(text)) + b"\n", 0, b""))


if __name__ == "__main__":
    CHARORDER, host_runs.LIBRARY = map(os.path.abspath, sys.argv[1:3])
    del sys.argv[1:3]
    unittest.main(verbosity=2)
