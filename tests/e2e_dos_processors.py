#!/usr/bin/python3
"""The DOS programs on processors older than a 386, which their code can't
run on: they must say so and end with status 6, before anything else. A
386 runs them. DOSBox-X, built to WebAssembly (the npm package emulators,
which dosbox_x/run_dos.js drives under node), emulates each processor;
npm installs it in WORK, the version that package-lock.json pins. Where
npm can't fetch it (a machine without the npm registry), the test is
skipped, with the reason; the DOS benchmark's emulator models the same
processors in e2e_dos.py, on every machine.

usage: e2e_dos_processors.py IMAGE_DIR WORK
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import e2e_wordlint

IMAGES = WORK = None  # from the command line
SKIPPED = 77  # the exit status that tells CTest the test did not run
RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "dosbox_x")

PROCESSOR_TOO_OLD = b"This program needs a 386 or later!\r\n", 6
WORD_LIST = b"good\r\nBad\r\n"
COMMANDS = [(">W.TXT WORDLINT W.LST", "W.TXT"), (">C.TXT CHARORDE cba", "C.TXT")]
ON_A_386 = [
    ((e2e_wordlint.heading(b"W.LST") + b"Bad\n\n").replace(b"\n", b"\r\n"), 0),
    (b"abc\r\n", 0),
]


def install_runner():
    """The runner and the emulator it drives, in WORK."""
    os.makedirs(WORK, exist_ok=True)
    for name in ("run_dos.js", "package.json", "package-lock.json"):
        shutil.copy(os.path.join(RUNNER, name), WORK)
    install = subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--loglevel=error",
                              "--fetch-retries=1"], cwd=WORK, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, timeout=600)
    if install.returncode != 0:
        print("skipped: npm could not install DOSBox-X:\n" + install.stderr.decode(),
              file=sys.stderr)
        sys.exit(SKIPPED)


def run_as(processor):
    """Runs the commands in one start of an emulated processor; gives each
    one's output and exit status."""
    with tempfile.TemporaryDirectory() as drive:
        for name in ("WORDLINT.COM", "CHARORDE.COM"):
            shutil.copy(os.path.join(IMAGES, name), drive)
        with open(os.path.join(drive, "W.LST"), "wb") as f:
            f.write(WORD_LIST)
        # A start takes 2 s; a program that hangs is given up on soon.
        run = subprocess.run(["node", os.path.join(WORK, "run_dos.js"), "--cpu", processor,
                              "--timeout", "20", "--tries", "2", drive]
                             + [line for line, _ in COMMANDS], capture_output=True, timeout=300)
        if run.returncode != 0:
            raise RuntimeError("run_dos.js as %s: %s" % (processor, run.stderr.decode()))
        statuses = [int(line.split(b"\t")[0]) for line in run.stdout.splitlines()]
        outputs = []
        for (_, name), status in zip(COMMANDS, statuses):
            with open(os.path.join(drive, name), "rb") as f:
                outputs.append((f.read(), status))
        return outputs


class Processors(unittest.TestCase):
    def test_each_processor(self):
        expected = {"8086": [PROCESSOR_TOO_OLD] * 2, "80186": [PROCESSOR_TOO_OLD] * 2,
                    "286": [PROCESSOR_TOO_OLD] * 2, "386": ON_A_386}
        with concurrent.futures.ThreadPoolExecutor(len(expected)) as pool:
            results = dict(zip(expected, pool.map(run_as, expected)))
        for processor, outputs in expected.items():
            for (line, _), result, wanted in zip(COMMANDS, results[processor], outputs):
                with self.subTest(processor, command=line):
                    self.assertEqual(result, wanted)


if __name__ == "__main__":
    IMAGES, WORK = (os.path.abspath(arg) for arg in sys.argv[1:3])
    del sys.argv[1:3]
    install_runner()
    unittest.main(verbosity=2)
