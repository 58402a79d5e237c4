#!/usr/bin/env python3
"""Tells why each test that CTest skipped was skipped, from the JUnit
report that ctest --output-junit writes: CTest itself says only that it
was. A test that skips says why on its output. Prints nothing when every
test ran.

usage: skipped.py REPORT
"""
import sys
import xml.etree.ElementTree as ElementTree


def main(report):
    for case in ElementTree.parse(report).getroot().iter("testcase"):
        if case.find("skipped") is None:
            continue
        told = (case.findtext("system-out") or "").strip() or "(it said nothing)"
        print("%s was skipped:" % case.get("name"))
        for line in told.splitlines():
            print("    " + line)


if __name__ == "__main__":
    main(sys.argv[1])
