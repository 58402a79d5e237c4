#!/usr/bin/python3
"""What the DOS programs cost, held to their goals: the size of each image,
and for WORDLINT.COM the instructions it executes for each byte of each
list of the DOS benchmark (bench/dos.sh, whose lists bench/dos_lists.sh
makes from Debian's wamerican), counted in the benchmark's emulator
(bench/dos_machine.py) on its model of the 8086, where a count is exact
and the same on every machine, and the DOS reads and writes it makes. A
count is per byte of the list, not per byte read, which a program that
read a list twice would flatter; and each report must be right.

usage: e2e_dos_cost.py IMAGE_DIR
"""
import concurrent.futures
import os
import subprocess
import sys
import tempfile
import unittest

import e2e_dos
from e2e_dos import dos_text, image
from e2e_wordlint import expected_report, heading

BENCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench")
sys.path.insert(0, BENCH)
import dos_machine  # noqa: E402

DICTIONARY = "/usr/share/dict/american-english"

# The most bytes of each image.
SIZE_GOALS = {"WORDLINT.COM": 1536, "CHARORDE.COM": 512}
# For each list: the most instructions a byte, and the most DOS reads and
# writes, which are what the C++ build of WORDLINT.COM made before.
GOALS = {"main": (4.0, 11, 11), "crlf": (4.0, 12, 11), "good": (3.5, 7, 1),
         "long": (4.0, 10, 16), "bad": (5.5, 11, 25), "shuffled": (4.0, 10, 18)}


def cost(image, data):
    """The instructions a byte of the list, the DOS reads and writes, and
    whether the report is right."""
    run = dos_machine.run(image, b" L.LST", {"L.LST": data}, processor="8086")
    report = dos_text(heading(b"L.LST") + expected_report(data))
    return (run.instructions / len(data), run.calls.get("read", 0), run.calls.get("write", 0),
            (run.status, run.output) == (0, report))


class Cost(unittest.TestCase):
    def test_each_image_within_its_size(self):
        for name, most in SIZE_GOALS.items():
            with self.subTest(name):
                self.assertLessEqual(len(image(name)), most)

    def test_each_list_within_its_goal(self):
        if not os.path.exists(DICTIONARY):
            self.fail("no %s: Debian's wamerican has it (tests/run_all.sh installs it)"
                      % DICTIONARY)
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run([os.path.join(BENCH, "dos_lists.sh"), folder], check=True)
            lists = {}
            for name in GOALS:
                with open(os.path.join(folder, name + ".lst"), "rb") as f:
                    lists[name] = f.read()
        program = image("WORDLINT.COM")
        with concurrent.futures.ProcessPoolExecutor(min(len(GOALS), os.cpu_count())) as pool:
            costs = dict(zip(GOALS, pool.map(cost, [program] * len(GOALS),
                                             [lists[name] for name in GOALS])))
        for name, (most_per_byte, most_reads, most_writes) in GOALS.items():
            per_byte, reads, writes, right = costs[name]
            print("%s: %.2f instructions a byte (goal %s), %d reads and %d writes"
                  % (name, per_byte, most_per_byte, reads, writes))
            with self.subTest(name):
                self.assertTrue(right, "the report is wrong")
                self.assertLessEqual(per_byte, most_per_byte, "instructions a byte of %s.lst" % name)
                self.assertLessEqual(reads, most_reads, "DOS reads of %s.lst" % name)
                self.assertLessEqual(writes, most_writes, "DOS writes of %s.lst" % name)


if __name__ == "__main__":
    e2e_dos.IMAGES = sys.argv.pop(1)  # the folder holding WORDLINT.COM and CHARORDE.COM
    unittest.main(verbosity=2)
