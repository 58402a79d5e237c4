#!/usr/bin/env python3
"""Times commands in turn, A B C A B C ..., for a number of rounds, each
with its standard output read through a pipe by READER, or written to PATH
where the command begins with the word >PATH, and writes each round's wall
times, in seconds, to OUT as JSON. A time runs from the start of the
command until both it and the reader have ended. A first round, not
written, warms the caches: its times are far from the rest. The rounds
fail where a command or the reader exits with other than 0; a command
that begins with the word ?STATUS may exit with STATUS too (grep -v gives
1 where it selects nothing).

usage: rounds.py READER ROUNDS OUT -- [?STATUS] [>PATH] COMMAND [ARG...] [-- ...] ...
"""
import json
import os
import shutil
import sys
import time


def wall_time_to(path, argv, allowed):
    start = time.perf_counter()
    with open(path, "wb") as out:
        pid = os.posix_spawn(argv[0], argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, out.fileno(), 1)])
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) not in allowed:
        sys.exit("%s failed" % " ".join(argv))
    return elapsed


def wall_time(reader, argv):
    allowed = (0,)
    if argv[0].startswith("?"):
        allowed, argv = (0, int(argv[0][1:])), argv[1:]
    if argv[0].startswith(">"):
        return wall_time_to(argv[0][1:], argv[1:], allowed)
    reading, writing = os.pipe()
    start = time.perf_counter()
    drain = os.posix_spawn(reader, [reader], os.environ,
                           file_actions=[(os.POSIX_SPAWN_DUP2, reading, 0),
                                         (os.POSIX_SPAWN_CLOSE, writing)])
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, writing, 1),
                                       (os.POSIX_SPAWN_CLOSE, reading)])
    os.close(writing)
    os.close(reading)
    _, status = os.waitpid(pid, 0)
    _, drained = os.waitpid(drain, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) not in allowed or drained != 0:
        sys.exit("%s failed" % " ".join(argv))
    return elapsed


def main():
    reader, rounds, out, rest = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]
    commands = []
    for word in rest:
        if word == "--":
            commands.append([])
        else:
            commands[-1].append(word)
    for c in commands:
        program = 0
        while c[program].startswith(("?", ">")):
            program += 1
        if shutil.which(c[program]) is None:
            sys.exit("no program %s" % c[program])
        c[program] = shutil.which(c[program])
    for c in commands:
        wall_time(reader, c)
    times = [[wall_time(reader, c) for c in commands] for _ in range(rounds)]
    with open(out, "w") as f:
        json.dump(times, f)


if __name__ == "__main__":
    main()
