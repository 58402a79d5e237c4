#!/usr/bin/env python3
"""wordlint on x86-64 processors of each kind, under qemu's user-mode
emulator, which refuses every instruction that the processor it emulates
lacks: one without SSSE3, one with SSSE3 but without POPCNT, one with
both, and one with AVX2, BMI1 and BMI2. The program chooses the fastest
path of its scan that the processor runs, so each of these takes another,
and each must run it, as the probe of the path that the scan chooses
says under the same model, and give the report that the program gives
here, byte for byte. A path taken where the processor lacks one of its
instructions ends the run with SIGILL. qemu's emulator has no AVX-512,
so the AVX-512 path runs only here, on a processor that has it, where
the unit tests and the fuzz target hold it to the others.

Skipped where qemu-x86_64 (Debian's qemu-user) isn't installed.

usage: e2e_scan_paths.py WORDLINT PROBE
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

WORDLINT = PROBE = None  # from the command line
SKIPPED = 77  # the exit status that tells CTest the test did not run
QEMU = shutil.which("qemu-x86_64")

# qemu's models: what each has of what the scan's paths need, and the
# path it takes.
PROCESSORS = {
    "qemu64": ("no SSSE3", "portable"),
    "Conroe": ("SSSE3 but no POPCNT", "portable"),
    "Nehalem": ("SSSE3 and POPCNT", "ssse3"),
    "Haswell": ("AVX2, BMI1, BMI2 and POPCNT", "avx2"),
}


def word_list():
    """A list that crosses what each path tells apart: words and bad
    lines, CR LF and lone carriage returns, lines of 58 to 60 bytes and
    longer, bytes from 128 on, and a Ctrl-Z near the end."""
    rng = random.Random(34)
    alphabet = b"abcdefghijklmnopqrstuvwxyz" * 6 + b"Q9 '\r\x00\xe9"
    lines = []
    for _ in range(20000):
        length = rng.choice([rng.randrange(12), rng.randrange(58, 61), rng.randrange(200)])
        lines.append(bytes(rng.choice(alphabet) for _ in range(length)))
    return b"\n".join(lines) + b"\r\nlast\x1aHidden\n"


class ScanPaths(unittest.TestCase):
    def test_each_processor_runs_its_path(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "w.lst")
            with open(path, "wb") as f:
                f.write(word_list())
            here = subprocess.run([WORDLINT, path], capture_output=True, check=True).stdout
            for model, (what, scan_path) in PROCESSORS.items():
                with self.subTest(model, has=what):
                    probe = subprocess.run([QEMU, "-cpu", model, PROBE], capture_output=True,
                                           check=True)
                    self.assertEqual(probe.stdout.decode().strip(), scan_path)
                    run = subprocess.run([QEMU, "-cpu", model, WORDLINT, path],
                                         capture_output=True)
                    self.assertEqual(run.returncode, 0, run.stderr.decode(errors="replace"))
                    self.assertTrue(run.stdout == here, "the report differs from the one here")


if __name__ == "__main__":
    WORDLINT = os.path.abspath(sys.argv.pop(1))
    PROBE = os.path.abspath(sys.argv.pop(1))
    if QEMU is None:
        print("skipped: no qemu-x86_64 (Debian's qemu-user) to emulate other processors",
              file=sys.stderr)
        sys.exit(SKIPPED)
    unittest.main(verbosity=2)
