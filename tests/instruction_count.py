#!/usr/bin/env python3
"""wordlint's cost, as the instructions it runs a byte of a word list,
held to the figures of today's release build: a change that makes it a
quarter slower or more on any of the lists fails the test.

The count is valgrind's (callgrind's total of instructions run), which is
exact and the same on every run, however busy the machine: nothing is
timed. It is the count of one path of the scan, the one that valgrind's
processor offers (scan_path_probe.cpp, run under valgrind, tells which),
and each path has figures of its own; where the path has none, or there
is no valgrind, the test is skipped, with the reason.

The lists are made here, the same on every run, after those of the
benchmark (bench/run.sh, bench/lists.sh): main, words like those of an
English dictionary, of which about four in ten are bad (a capital, an
apostrophe, a letter with an accent); crlf, the same with CR LF line ends;
long, eight of its lines a line, so that most lines are cut into pieces;
and bad, nine lines in ten capitalized. The count of a run on an empty
list, the program's start and end, is taken off each. The test prints
each list's figure beside its bound: the figures to record after a change
that makes the program faster.

What costs time without costing instructions, as branches that the
processor guesses wrong or memory that it waits for, the count doesn't
see: a part that saves only those (a block of many bad pieces copied by
shuffles, the bad pieces of a block copied unasked) is timed by
bench/run.sh alone.

usage: instruction_count.py WORDLINT SCAN_PATH_PROBE
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77  # CTest's SKIP_RETURN_CODE for this test

# Instructions a byte of each list, for each path of the scan, of the
# release build (GCC 12 and glibc 2.36, Debian 12's; with Debian's build
# flags, as tests/run_all.sh builds it, or without, which differ in the
# fourth digit). The SSSE3 and portable paths were counted on a build that
# took them on valgrind's AVX2 processor, with glibc's own AVX and AVX2
# code turned off (GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-AVX,...), as a
# processor that lacks them gives. A change that makes the program faster
# should bring its figures down with it.
FIGURES = {
    "avx2": {"main": 2.91, "crlf": 3.78, "long": 2.03, "bad": 3.37},
    "ssse3": {"main": 4.48, "crlf": 5.30, "long": 3.28, "bad": 4.87},
    "portable": {"main": 7.03, "crlf": 6.88, "long": 5.71, "bad": 9.55},
}
SLOWER = 1.25  # what fails: a quarter more instructions a byte, or more

MAIN_BYTES = 3_000_000

# How many words of a dictionary have each length, from 1 letter on
# (about those of Debian's American English list).
LENGTHS = [52, 373, 1165, 3569, 7033, 11732, 15457, 16433, 15037, 12115, 8851, 5788, 3371,
           1742, 915, 399, 180, 72, 31, 10, 3, 5, 1]


class Numbers:
    """A stream of pseudo-random numbers that no Python version changes."""

    def __init__(self, seed):
        self.state = seed

    def below(self, n):
        # Knuth's MMIX linear congruential generator, its high bits.
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return (self.state >> 33) * n >> 31


def main_list():
    numbers = Numbers(1)
    total = sum(LENGTHS)
    lines, size = [], 0
    while size < MAIN_BYTES:
        pick = numbers.below(total)
        length = 1
        while pick >= LENGTHS[length - 1]:
            pick -= LENGTHS[length - 1]
            length += 1
        word = bytearray(97 + numbers.below(26) for _ in range(length))
        if numbers.below(100) < 20:
            word[0] -= 32  # a name
        if numbers.below(400) == 0:
            word[numbers.below(length)] = 0xE9  # é, in Latin-1
        if numbers.below(100) < 28:
            word += b"'s"
        lines.append(bytes(word))
        size += len(word) + 1
    return lines


def lists():
    """The lists, by name, as bench/lists.sh makes them of main."""
    lines = main_list()
    main = b"".join(line + b"\n" for line in lines)
    crlf = b"".join(line + b"\r\n" for line in lines)
    long = b"".join(b"".join(lines[i:i + 8]) + b"\n" for i in range(0, len(lines), 8))
    bad = b"".join((line if i % 10 == 9 else line[:1].upper() + line[1:]) + b"\n"
                   for i, line in enumerate(lines))
    return {"main": main, "crlf": crlf, "long": long, "bad": bad}


def instructions(program, path):
    """The instructions that program runs on the list at path."""
    run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                          program, path], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         check=True)
    found = re.search(rb"Collected : (\d+)", run.stderr)
    if found is None:
        sys.exit("callgrind gave no count:\n" + run.stderr.decode(errors="replace"))
    return int(found.group(1))


def main():
    wordlint, probe = map(os.path.abspath, sys.argv[1:3])
    if shutil.which("valgrind") is None:
        print("valgrind is not installed: nothing counts the instructions")
        return SKIP
    path = subprocess.run(["valgrind", "--quiet", probe], capture_output=True, text=True,
                          check=True).stdout.strip()
    figures = FIGURES.get(path)
    if figures is None:
        print(f"valgrind's processor runs the {path} path, which has no figures to hold")
        return SKIP
    failed = []
    with tempfile.TemporaryDirectory() as folder:
        empty = os.path.join(folder, "empty.lst")
        open(empty, "wb").close()
        start = instructions(wordlint, empty)
        print(f"the {path} path; {start} instructions on an empty list")
        print("list   bytes     instructions a byte   bound")
        for name, data in lists().items():
            list_path = os.path.join(folder, name + ".lst")
            with open(list_path, "wb") as f:
                f.write(data)
            figure = (instructions(wordlint, list_path) - start) / len(data)
            bound = SLOWER * figures[name]
            print(f"{name:6} {len(data):9} {figure:10.4f} {bound:18.4f}")
            if figure > bound:
                failed.append(name)
    if failed:
        print(f"a quarter or more slower than recorded on {', '.join(failed)}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
