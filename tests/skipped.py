#!/usr/bin/env python3
"""Tells why each test that CTest skipped was skipped, from the JUnit
reports that ctest --output-junit writes: CTest itself says only that it
was. A test that skips says why on its output. A test that is disabled,
which CTest doesn't run either, is told too. Each line names the build
folder that the report is in. Prints nothing when every test ran.

usage: skipped.py REPORT...
"""
import os
import sys
import xml.etree.ElementTree as ElementTree


def told(report):
    """What the report says of each test that did not run."""
    folder = os.path.dirname(report) or "."
    if not os.path.exists(report):
        return ["%s: no report of its tests (%s)" % (folder, report)]
    lines = []
    for case in ElementTree.parse(report).getroot().iter("testcase"):
        if case.find("skipped") is not None:
            said = (case.findtext("system-out") or "").strip() or "(it said nothing)"
            lines.append("%s: %s was skipped:" % (folder, case.get("name")))
            lines += ["    " + line for line in said.splitlines()]
        elif case.get("status") == "disabled":
            lines.append("%s: %s did not run: it is disabled" % (folder, case.get("name")))
    return lines


def main(reports):
    for report in reports:
        for line in told(report):
            print(line)


if __name__ == "__main__":
    main(sys.argv[1:])
