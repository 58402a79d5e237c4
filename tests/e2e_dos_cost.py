#!/usr/bin/python3
"""What WORDLINT.COM costs on DOS, held to its goals: the instructions it
executes for each byte of each list of the DOS benchmark (bench/dos.sh,
whose lists bench/dos_lists.sh makes from Debian's wamerican), counted in
the benchmark's emulator (bench/dos_machine.py), where a count is exact
and the same on every machine. A count is per byte of the list, not per
byte read, which a program that read a list twice would flatter; and each
report must be right.

usage: e2e_dos_cost.py IMAGE_DIR
"""
import concurrent.futures
import os
import subprocess
import sys
import tempfile
import unittest

from e2e_wordlint import expected_report, heading

BENCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench")
sys.path.insert(0, BENCH)
import dos_machine  # noqa: E402

IMAGE = None  # WORDLINT.COM, from the folder on the command line
DICTIONARY = "/usr/share/dict/american-english"

# The most instructions a byte of each list.
GOALS = {"main": 6, "crlf": 6.5, "good": 5, "long": 6.5, "bad": 8, "shuffled": 6.5}


def cost(image, data):
    """The instructions a byte of the list, and whether the report is
    right."""
    run = dos_machine.run(image, b" L.LST", {"L.LST": data})
    report = (heading(b"L.LST") + expected_report(data)).replace(b"\n", b"\r\n")
    return run.instructions / len(data), (run.status, run.output) == (0, report)


class Cost(unittest.TestCase):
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
        with concurrent.futures.ProcessPoolExecutor(min(len(GOALS), os.cpu_count())) as pool:
            costs = dict(zip(GOALS, pool.map(cost, [IMAGE] * len(GOALS),
                                             [lists[name] for name in GOALS])))
        for name, goal in GOALS.items():
            per_byte, right = costs[name]
            print("%s: %.2f instructions a byte (goal %s)" % (name, per_byte, goal))
            with self.subTest(name):
                self.assertTrue(right, "the report is wrong")
                self.assertLessEqual(per_byte, goal, "instructions a byte of %s.lst" % name)


if __name__ == "__main__":
    with open(os.path.join(sys.argv.pop(1), "WORDLINT.COM"), "rb") as f:
        IMAGE = f.read()
    unittest.main(verbosity=2)
