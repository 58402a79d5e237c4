#!/usr/bin/env python3
"""Times commands in turn, A B C A B C ..., for a number of rounds, each
with its standard output read through a pipe and dropped: read as a
program that takes the output would read it, a pipe's worth at a time into
one buffer, as fast as the writer fills the pipe. Writes each round's wall
times, in seconds, to OUT as JSON.

usage: rounds.py ROUNDS OUT -- COMMAND [ARG...] [-- COMMAND [ARG...]] ...
"""
import json
import os
import shutil
import sys
import time

BUFFER = bytearray(1 << 20)


def wall_time(argv):
    """Runs argv with its output read through a pipe; gives the time from
    its start until it has ended and its output is read."""
    reading, writing = os.pipe()
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, writing, 1),
                                       (os.POSIX_SPAWN_CLOSE, reading)])
    os.close(writing)
    while os.readv(reading, [BUFFER]):
        pass
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    os.close(reading)
    if os.waitstatus_to_exitcode(status) not in (0, 1):  # grep gives 1 when it finds nothing
        sys.exit("%s failed" % " ".join(argv))
    return elapsed


def main():
    rounds, out, rest = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    commands = []
    for word in rest:
        if word == "--":
            commands.append([])
        else:
            commands[-1].append(word)
    commands = [[shutil.which(c[0])] + c[1:] for c in commands]
    times = [[wall_time(c) for c in commands] for _ in range(rounds)]
    with open(out, "w") as f:
        json.dump(times, f)


if __name__ == "__main__":
    main()
