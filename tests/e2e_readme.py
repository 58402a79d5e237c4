#!/usr/bin/env python3
"""The README's sessions run as shown: each indented block that begins with
a "$ " prompt is run, command by command, in one shell, and what it
prints, each command after its prompt, must be the block, byte for byte.
The shell starts in a tree as the quick start leaves it: the samples, and
the built programs in build/ (and on no PATH). The bells before "Cannot
open Wordfile!" don't show in the README, so they are dropped from what
the shell prints. (The README's other commands install packages or need
DOS or wine; the sessions are what a user of the programs types.)

usage: e2e_readme.py SOURCE_DIR WORDLINT CHARORDER
"""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE, PROGRAMS = None, None  # set from the command line
PROMPT = "$ "
INDENT = "    "


def sessions(markdown):
    """The indented blocks that begin with a prompt, each as its lines."""
    found, block = [], None
    for line in markdown.splitlines():
        if block is not None and (line.startswith(INDENT) or not line):
            block.append(line[len(INDENT):])
            continue
        if block:
            found.append(block)
        block = [line[len(INDENT):]] if line.startswith(INDENT + PROMPT) else None
    if block:
        found.append(block)
    for block in found:
        while not block[-1]:
            block.pop()
    return found


def script(block):
    """A shell script that prints each command of BLOCK after its prompt and
    runs it, with $? kept from the command before across the prompt."""
    lines = []
    for command in (line[len(PROMPT):] for line in block if line.startswith(PROMPT)):
        lines.append("status=$?; printf '%%s\\n' %s; (exit $status)" % shlex.quote(PROMPT + command))
        lines.append(command)
    return "\n".join(lines) + "\n"


def quick_start_tree(folder):
    """Makes in FOLDER the tree that the quick start leaves: the samples,
    and the programs in build/."""
    shutil.copytree(os.path.join(SOURCE, "samples"), os.path.join(folder, "samples"))
    os.mkdir(os.path.join(folder, "build"))
    for program in PROGRAMS:
        os.symlink(program, os.path.join(folder, "build", os.path.basename(program)))


class Readme(unittest.TestCase):
    def test_sessions(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            blocks = sessions(f.read())
        self.assertGreaterEqual(len(blocks), 2)
        for block in blocks:
            with self.subTest(block[0]), tempfile.TemporaryDirectory() as folder:
                quick_start_tree(folder)
                shell = subprocess.run(["bash", "-c", script(block)], cwd=folder,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
                self.assertEqual(shell.stdout.replace(b"\a", b""),
                                 ("\n".join(block) + "\n").encode("utf-8"))


if __name__ == "__main__":
    SOURCE, PROGRAMS = sys.argv[1], [os.path.abspath(arg) for arg in sys.argv[2:]]
    del sys.argv[1:]
    unittest.main(verbosity=2)
