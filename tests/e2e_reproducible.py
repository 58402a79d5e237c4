#!/usr/bin/env python3
"""Builds that repeat, and a release that every package follows.

Two builds: the project's sources, put in two folders of different paths
one after the other, each built and packaged there as a user does it, with
the DOS and Windows programs and with nothing set by hand (no
SOURCE_DATE_EPOCH, no flags); the second from files that a clone under
umask 002 leaves group-writable, 0664 and 0775, and built under umask 002
itself. They give the same bytes for the Debian package, the FreeDOS ZIP,
the Windows ZIP and the source package, and so for every program in them.
Where a package differs, the test names the files in it that do.

Another release: with another version in project() alone, the sources
don't configure; with an entry for it at the changelog's top, of another
date, every package is named after that version and dated that day, each
document in them shows them, and none but the changelog and the sources
shows the version or the date of the release before.

usage: e2e_reproducible.py SOURCE_DIR CMAKE CPACK
"""
import email.utils
import gzip
import io
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import zipfile

SOURCE, CMAKE, CPACK = (None,) * 3  # set from the command line
# Variables of the environment that would set something by hand.
UNSET = ["SOURCE_DATE_EPOCH", "CXXFLAGS", "LDFLAGS", "CXX", "DESTDIR"]
JOBS = min(4, int(os.environ.get("JOBS") or os.cpu_count()))
PACKAGE_ENDINGS = (".deb", ".zip", ".tar.gz")

# The other release, in all its parts another than the one before.
OTHER_VERSION = "7.8.9"
OTHER_DATE = "Mon, 02 Mar 2020 13:14:15 +0000"
OTHER_ENTRY = """wordtools (%s) unstable; urgency=medium

  * A release of another version and date.

 -- wordtools maintainers <maintainers@wordtools.invalid>  %s

""" % (OTHER_VERSION, OTHER_DATE)
# The files that rightly hold the release before: its changelog entry, and
# the sources, which hold the changelog.
HISTORY = re.compile(r"(^|/)changelog(\.gz)?$|(^|/)SOURCES\.ZIP$")


def run(*command, umask=0o022, **how):
    environment = {name: value for name, value in os.environ.items() if name not in UNSET}
    try:
        return subprocess.run(command, check=True, capture_output=True, timeout=600,
                              env=environment, preexec_fn=lambda: os.umask(umask), **how)
    except subprocess.CalledProcessError as failed:
        sys.stderr.buffer.write(failed.stdout[-4000:] + failed.stderr[-4000:])
        raise


def put_sources(folder, group_writable=False):
    """Puts the project's sources in FOLDER, as the FreeDOS package ships
    them, with the modes it gives them (0644 and 0755); or with those
    made group-writable. Gives their names."""
    sources = folder + ".zip"
    run(CMAKE, "-DSOURCE_DIR=" + SOURCE, "-DOUTPUT=" + sources,
        "-P", os.path.join(SOURCE, "packaging", "sources_zip.cmake"))
    added = 0o020 if group_writable else 0
    with zipfile.ZipFile(sources) as archive:
        for info in archive.infolist():
            os.chmod(archive.extract(info, folder), (info.external_attr >> 16 & 0o777) | added)
        names = sorted(archive.namelist())
    for top, folders, _ in os.walk(folder):
        for name in folders:
            os.chmod(os.path.join(top, name), 0o755 | added)
    os.remove(sources)
    return names


def build_packages(source, build, umask=0o022):
    """Builds in BUILD from SOURCE and gives the packages made, by name."""
    run(CMAKE, "-S", source, "-B", build, "-DBUILD_DOS=ON", "-DBUILD_WINDOWS=ON", umask=umask)
    run(CMAKE, "--build", build, "-j", str(JOBS), umask=umask)
    packages = os.path.join(build, "packages")
    for config in ("CPackConfig.cmake", "CPackSourceConfig.cmake"):
        for generator in (("DEB", "ZIP") if config == "CPackConfig.cmake" else (None,)):
            run(CPACK, *(["-G", generator] if generator else []),
                "--config", os.path.join(build, config), "-B", packages, umask=umask)
    return {name: os.path.join(packages, name) for name in os.listdir(packages)
            if name.endswith(PACKAGE_ENDINGS)}


def members(package):
    """The entries of a package, by name: the bytes of each file (None for
    a folder), its time, and what the archive records of its mode."""
    if package.endswith(".zip"):
        with zipfile.ZipFile(package) as archive:
            return {info.filename: (None if info.is_dir() else archive.read(info), info.date_time,
                                    info.external_attr)
                    for info in archive.infolist()}
    found = {}
    if package.endswith(".deb"):
        parts = [run("dpkg-deb", part, package).stdout for part in ("--ctrl-tarfile", "--fsys-tarfile")]
    else:
        with open(package, "rb") as f:
            parts = [gzip.decompress(f.read())]
    for part in parts:
        with tarfile.open(fileobj=io.BytesIO(part)) as tar:
            for member in tar.getmembers():
                data = tar.extractfile(member).read() if member.isfile() else None
                found[member.name] = (data, member.mtime, member.mode, member.uid, member.gid)
    return found


def release(source):
    """The version and the date of the release that the changelog at
    SOURCE gives: its first entry's."""
    with open(os.path.join(source, "packaging", "changelog")) as f:
        changelog = f.read()
    version = re.match(r"wordtools \(([^)]+)\) ", changelog).group(1)
    signature = re.search(r"^ -- [^<]+ <[^>]+>  (.+)$", changelog, re.MULTILINE).group(1)
    return version, email.utils.parsedate_to_datetime(signature)


def shown(version, date):
    """How the documents write a release: its version, its day."""
    return [version.encode(), date.date().isoformat().encode()]


class Reproducible(unittest.TestCase):
    def test_two_builds_give_the_same_packages(self):
        with tempfile.TemporaryDirectory() as top:
            first_source = os.path.join(top, "first", "wordtools")
            names = put_sources(first_source)
            first = build_packages(first_source, os.path.join(first_source, "build"))
            second_source = os.path.join(top, "second", "a", "deeper", "copy")
            put_sources(second_source, group_writable=True)
            second = build_packages(second_source, os.path.join(top, "second", "out"), umask=0o002)

            self.assertEqual(len(first), 4, sorted(first))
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
            # A tree without git has the same sources as the clone.
            with zipfile.ZipFile(first["wordtool.zip"]) as package:
                with zipfile.ZipFile(io.BytesIO(package.read("SOURCE/WORDTOOL/SOURCES.ZIP"))) as inner:
                    self.assertEqual(sorted(inner.namelist()), names)


class AnotherRelease(unittest.TestCase):
    def test_every_package_follows_the_release(self):
        before = release(SOURCE)
        date = email.utils.parsedate_to_datetime(OTHER_DATE)
        self.assertNotEqual(before, (OTHER_VERSION, date))
        with tempfile.TemporaryDirectory() as top:
            source = os.path.join(top, "wordtools")
            put_sources(source)
            build = os.path.join(top, "build")
            lists = os.path.join(source, "CMakeLists.txt")
            with open(lists) as f:
                text, count = re.subn(r"(project\(wordtools VERSION )\S+", r"\g<1>" + OTHER_VERSION,
                                      f.read())
            self.assertEqual(count, 1)
            with open(lists, "w") as f:
                f.write(text)
            # A version without its entry in the changelog doesn't configure.
            refused = subprocess.run([CMAKE, "-S", source, "-B", build], capture_output=True,
                                     timeout=600)
            self.assertNotEqual(refused.returncode, 0)
            self.assertIn(b"a new version needs an entry of its own", b" ".join(refused.stderr.split()))

            changelog = os.path.join(source, "packaging", "changelog")
            with open(changelog) as f:
                entries = f.read()
            with open(changelog, "w") as f:
                f.write(OTHER_ENTRY + entries)
            packages = build_packages(source, build)
            self.assertEqual(sorted(packages), sorted([
                "wordtools_%s_amd64.deb" % OTHER_VERSION, "wordtool.zip",
                "wordtools-%s-win64.zip" % OTHER_VERSION, "wordtools-%s.tar.gz" % OTHER_VERSION]))
            contents = {name: members(path) for name, path in packages.items()}
            control = run("dpkg-deb", "-f", packages["wordtools_%s_amd64.deb" % OTHER_VERSION],
                          "Version").stdout

        self.assertEqual(control, OTHER_VERSION.encode() + b"\n")
        top_folder = "wordtools-%s/" % OTHER_VERSION
        self.assertTrue(all(entry.startswith(top_folder)
                            for entry in contents["wordtools-%s.tar.gz" % OTHER_VERSION]))
        epoch = int(date.timestamp())
        for name, entries in contents.items():
            for entry, (data, when, *_) in entries.items():
                with self.subTest(name, entry=entry):
                    if name.endswith(".zip"):  # local time, to the even second
                        self.assertEqual(when, time.localtime(epoch - epoch % 2)[:6])
                    else:
                        self.assertEqual(when, epoch)
                    if data is None or HISTORY.search(entry) or name.endswith(".tar.gz"):
                        continue
                    if entry.endswith(".gz"):
                        data = gzip.decompress(data)
                    for old in shown(*before):
                        self.assertNotIn(old, data)
        # Each document that shows the release shows this one.
        documents = [("wordtools_%s_amd64.deb" % OTHER_VERSION, "./usr/share/man/man1/wordlint.1.gz"),
                     ("wordtools_%s_amd64.deb" % OTHER_VERSION, "./usr/share/man/man1/charorder.1.gz"),
                     ("wordtool.zip", "APPINFO/WORDTOOL.LSM"),
                     ("wordtool.zip", "DOC/WORDTOOL/README.TXT"),
                     ("wordtools-%s-win64.zip" % OTHER_VERSION, "README.TXT")]
        for name, entry in documents:
            with self.subTest(name, entry=entry):
                data = contents[name][entry][0]
                if entry.endswith(".gz"):
                    data = gzip.decompress(data)
                self.assertIn(OTHER_VERSION.encode(), data)
                if not entry.endswith("README.TXT"):  # the READMEs give no date
                    self.assertIn(date.date().isoformat().encode(), data)


if __name__ == "__main__":
    SOURCE, CMAKE, CPACK = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main(verbosity=2)
