#!/usr/bin/env python3
"""The calls that a program made on a file and on its standard output, as
the floor (bench/floor.cpp) makes them again: from a trace that strace
wrote of it (strace -e trace=open,openat,close,read,write,fcntl -s 0 -o
TRACE), each read of a descriptor open on FILE, as "read N", N the size
asked for; each write to standard output, as "write N"; and each request
of the size of the pipe on standard output, with the system's answer, as
"pipe-size GOT" or "pipe-size N GOT", N the size asked for and GOT the size
that the system gave, or -1 where it refused (or the output is no pipe),
which the floor's requests must get too. Prints them, a line each, and on
standard error how many of each kind there were and the bytes that the
writes wrote; fails where a write or a read of FILE failed, or a write
wrote less than it was given, which the floor would make otherwise, where
no read of FILE was traced, as where the trace named it otherwise than
FILE, or where the writes add up to other than BYTES, the output's size,
as where the trace missed some.

usage: calls.py FILE TRACE BYTES > CALLS
"""
import re
import sys

CALL = re.compile(r"^(\w+)\((.*)\)\s+= (-?\d+)")


def main():
    path, trace, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
    opened = set()  # the descriptors open on FILE
    calls, written = [], 0
    with open(trace) as f:
        for line in f:
            match = CALL.match(line)
            if not match:
                continue
            name, arguments, result = match.group(1), match.group(2), int(match.group(3))
            words = [w.strip() for w in arguments.split(",")]
            if name in ("open", "openat"):
                named = words[1 if name == "openat" else 0]
                if named == '"%s"' % path and result >= 0:
                    opened.add(result)
            elif name == "close":
                opened.discard(int(words[0]))
            elif name == "read" and int(words[0]) in opened:
                if result < 0:
                    sys.exit("%s: a read of %s failed" % (trace, path))
                calls.append("read %s" % words[-1])
            elif name == "write" and words[0] == "1":
                if result != int(words[-1]):
                    sys.exit("%s: a write wrote %d bytes of %s" % (trace, result, words[-1]))
                calls.append("write %s" % words[-1])
                written += result
            elif name == "fcntl" and words[0] == "1" and words[1] == "F_GETPIPE_SZ":
                calls.append("pipe-size %d" % result)
            elif name == "fcntl" and words[0] == "1" and words[1] == "F_SETPIPE_SZ":
                calls.append("pipe-size %s %d" % (words[2], result))
    kinds = [c.split()[0] for c in calls]
    if "read" not in kinds:
        sys.exit("%s: no read of %s" % (trace, path))
    if written != size:
        sys.exit("%s: the writes wrote %d bytes, not %d" % (trace, written, size))
    print("\n".join(calls))
    print("%d reads, %d writes of %d bytes, %d requests of the pipe's size" % (
        kinds.count("read"), kinds.count("write"), written, kinds.count("pipe-size")),
        file=sys.stderr)


if __name__ == "__main__":
    main()
