"""scripts/setup by scope: building the packages asks for the build's tools alone, never a
test tool (no npm, lintian, Wine or GoogleTest); the whole set-up asks for them all. The
script runs against a made-up dpkg that has nothing installed, as a user that is not root, so
it only names what it would install and changes nothing."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("KB_SOURCE_DIR", os.path.dirname(os.path.dirname(HERE)))
SETUP = os.path.join(SOURCE, "scripts", "setup")
TEST_TOOLS = ("npm", "nodejs", "lintian", "wine", "wine64", "googletest", "libgtest-dev", "xvfb", "clang")


class SetupScopeTest(unittest.TestCase):
    def setUp(self):
        self.bin = tempfile.mkdtemp(prefix="setup_bin_")
        self.addCleanup(shutil.rmtree, self.bin, True)
        fakes = {
            "dpkg-query": "exit 1",              # nothing is installed
            "id": 'echo 1000',                   # not root
            "dpkg": "echo i386",                 # the foreign architectures
            "apt-get": "echo apt-get must not run >&2; exit 99",
            "npm": "echo npm must not run >&2; exit 99",
        }
        for name, body in fakes.items():
            path = os.path.join(self.bin, name)
            with open(path, "w") as f:
                f.write("#!/bin/sh\n%s\n" % body)
            os.chmod(path, 0o755)

    def missing(self, *scope):
        env = {"PATH": self.bin + ":/usr/bin:/bin"}
        p = subprocess.run([SETUP] + list(scope), env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           timeout=120)
        self.assertEqual(p.returncode, 1, p.stderr)
        self.assertNotIn(b"must not run", p.stderr)
        last = p.stderr.decode().strip().splitlines()[-1]
        self.assertIn("missing packages and not root", last)
        return set(last.split(": ", 2)[-1].split())

    def test_the_package_build_asks_for_no_test_tool(self):
        wanted = self.missing("package")
        for package in ("cmake", "ninja-build", "g++", "libcurl4-openssl-dev", "zlib1g-dev", "libxml2-dev",
                        "dpkg-dev"):
            self.assertIn(package, wanted)
        self.assertEqual(wanted & set(TEST_TOOLS), set())
        self.assertFalse([p for p in wanted if "mingw" in p], wanted)

    def test_the_windows_zip_asks_for_the_cross_compilers_only(self):
        wanted = self.missing("package-win")
        self.assertIn("g++-mingw-w64-i686-posix", wanted)
        self.assertEqual(wanted & set(TEST_TOOLS), set())

    def test_the_whole_set_up_asks_for_the_test_tools_too(self):
        wanted = self.missing()
        for package in ("lintian", "wine64", "googletest", "xvfb", "g++-mingw-w64-i686-posix", "libxml2-dev"):
            self.assertIn(package, wanted)

    def test_an_unknown_scope_is_refused(self):
        p = subprocess.run([SETUP, "tests"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(p.returncode, 2)
        self.assertIn(b"unknown scope", p.stderr)


if __name__ == "__main__":
    unittest.main()
