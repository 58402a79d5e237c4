#!/usr/bin/env python3
"""Builds that repeat: the project's sources, put in two folders of
different paths one after the other and each built and packaged there as a
user does it, with the DOS and Windows programs and with nothing set by
hand (no SOURCE_DATE_EPOCH, no flags), give the same bytes for the Debian
package, the FreeDOS ZIP and the Windows ZIP, and so for every program in
them. Where a package differs, the test names the files in it that do.

usage: e2e_reproducible.py SOURCE_DIR CMAKE CPACK
"""
import io
import os
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

SOURCE, CMAKE, CPACK = (None,) * 3  # set from the command line
# Variables of the environment that would set something by hand.
UNSET = ["SOURCE_DATE_EPOCH", "CXXFLAGS", "LDFLAGS", "CXX", "DESTDIR"]
JOBS = min(4, int(os.environ.get("JOBS") or os.cpu_count()))


def run(*command, **how):
    environment = {name: value for name, value in os.environ.items() if name not in UNSET}
    try:
        return subprocess.run(command, check=True, capture_output=True, timeout=600,
                              env=environment, **how)
    except subprocess.CalledProcessError as failed:
        sys.stderr.buffer.write(failed.stdout[-4000:] + failed.stderr[-4000:])
        raise


def put_sources(folder):
    """Puts the project's sources in FOLDER, as the FreeDOS package ships them."""
    sources = folder + ".zip"
    run(CMAKE, "-DSOURCE_DIR=" + SOURCE, "-DOUTPUT=" + sources,
        "-P", os.path.join(SOURCE, "packaging", "sources_zip.cmake"))
    with zipfile.ZipFile(sources) as archive:
        archive.extractall(folder)
    os.remove(sources)


def build_packages(source, build):
    """Builds in BUILD from SOURCE and gives the packages made, by name."""
    run(CMAKE, "-S", source, "-B", build, "-DBUILD_DOS=ON", "-DBUILD_WINDOWS=ON")
    run(CMAKE, "--build", build, "-j", str(JOBS))
    packages = os.path.join(build, "packages")
    for generator in ("DEB", "ZIP"):
        run(CPACK, "-G", generator, "--config", os.path.join(build, "CPackConfig.cmake"),
            "-B", packages)
    return {name: os.path.join(packages, name) for name in os.listdir(packages)
            if name.endswith((".deb", ".zip"))}


def members(package):
    """The files in a package, by name, with what the archive records of each."""
    if package.endswith(".zip"):
        with zipfile.ZipFile(package) as archive:
            return {info.filename: (archive.read(info), info.date_time, info.external_attr)
                    for info in archive.infolist()}
    found = {}
    for part in ("--ctrl-tarfile", "--fsys-tarfile"):
        with tarfile.open(fileobj=io.BytesIO(run("dpkg-deb", part, package).stdout)) as tar:
            for member in tar.getmembers():
                data = tar.extractfile(member).read() if member.isfile() else None
                found[member.name] = (data, member.mtime, member.mode, member.uid, member.gid)
    return found


class Reproducible(unittest.TestCase):
    def test_two_builds_give_the_same_packages(self):
        with tempfile.TemporaryDirectory() as top:
            first_source = os.path.join(top, "first", "wordtools")
            put_sources(first_source)
            first = build_packages(first_source, os.path.join(first_source, "build"))
            second_source = os.path.join(top, "second", "a", "deeper", "copy")
            put_sources(second_source)
            second = build_packages(second_source, os.path.join(top, "second", "out"))

            self.assertEqual(len(first), 3, sorted(first))
            self.assertEqual(sorted(first), sorted(second))
            for name in sorted(first):
                with open(first[name], "rb") as a, open(second[name], "rb") as b:
                    if a.read() == b.read():
                        continue
                in_first, in_second = members(first[name]), members(second[name])
                differing = sorted(file for file in in_first.keys() | in_second.keys()
                                   if in_first.get(file) != in_second.get(file))
                self.fail("%s differs between the builds: %s" % (
                    name, ", ".join(differing) or "in the archive's own records"))


if __name__ == "__main__":
    SOURCE, CMAKE, CPACK = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main(verbosity=2)
