"""End-to-end test of the Debian package: it is built with CPack from this build, installed
with dpkg, and the installed tv_grab_nl_kavrel runs from the PATH as an unprivileged user,
with its settings in a temporary XDG_CONFIG_HOME and the program folder read-only. The
package is removed again at the end. Needs root (dpkg); skipped with a message otherwise."""

import glob
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from grabber_support import GuideSite, ini_text

BUILD = os.environ.get("KB_BUILD_DIR", "")
PACKAGE = "kavrel-boxferry"
SKIP = 77  # the test's skip status for CTest
CHANNELS = [("Nederland 1", "1"), ("RTL 4", "rtl4")]


def dpkg(*args):
    """dpkg, waiting while another package tool holds the lock."""
    deadline = time.time() + 600
    while True:
        p = subprocess.run(["dpkg"] + list(args), stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if p.returncode == 0 or b"lock" not in p.stdout or time.time() > deadline:
            return p
        time.sleep(2)


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="kavrel_pkg_")
        os.chmod(cls.work, 0o755)
        p = subprocess.run(["cpack", "-G", "DEB", "-B", cls.work], cwd=BUILD,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
        if p.returncode != 0:
            raise AssertionError("cpack failed:\n" + p.stdout.decode(errors="replace"))
        debs = glob.glob(os.path.join(cls.work, PACKAGE + "_*.deb"))
        if len(debs) != 1:
            raise AssertionError("expected one package, found %s" % debs)
        cls.deb = debs[0]
        p = dpkg("-i", cls.deb)
        if p.returncode != 0:
            raise AssertionError("dpkg -i failed:\n" + p.stdout.decode(errors="replace"))
        cls.site = GuideSite()

    @classmethod
    def tearDownClass(cls):
        cls.site.stop()
        p = dpkg("--purge", PACKAGE)
        shutil.rmtree(cls.work, ignore_errors=True)
        if p.returncode != 0:
            raise AssertionError("dpkg --purge failed:\n" + p.stdout.decode(errors="replace"))
        if os.path.lexists("/usr/bin/tv_grab_nl_kavrel") or os.path.exists("/usr/bin/kavreltoxml"):
            raise AssertionError("the package's programs are still there after removal")

    def test_the_package_holds_both_programs_and_nothing_of_the_emulator(self):
        listing = subprocess.run(["dpkg", "-L", PACKAGE], stdout=subprocess.PIPE, check=True).stdout.decode()
        files = set(listing.split())
        for path in ("/usr/bin/kavreltoxml", "/usr/bin/boxferry", "/usr/bin/tv_grab_nl_kavrel",
                     "/usr/share/man/man1/kavreltoxml.1", "/usr/share/man/man1/boxferry.1",
                     "/usr/share/man/man1/tv_grab_nl_kavrel.1",
                     "/usr/share/doc/kavrel-boxferry/examples/kavreltoxml.INI",
                     "/usr/lib/systemd/user/kavreltoxml.service", "/usr/lib/systemd/user/kavreltoxml.timer",
                     "/usr/share/icons/hicolor/scalable/apps/kavreltoxml.svg"):
            self.assertIn(path, files)
        self.assertEqual(os.readlink("/usr/bin/tv_grab_nl_kavrel"), "kavreltoxml")
        self.assertFalse([f for f in files if "pvrusb" in f.lower()], "the emulated library is not shipped")
        self.assertFalse([f for f in files if f.endswith("_test")], "no test program is shipped")
        # The manual page is the help text.
        with open("/usr/share/man/man1/kavreltoxml.1", encoding="utf-8") as f:
            page = f.read()
        self.assertIn(".SH OPTIONS", page)
        self.assertIn("\\-\\-config\\-file", page)
        with open("/usr/share/man/man1/boxferry.1", encoding="utf-8") as f:
            self.assertIn("/B:Size", f.read())
        with open("/usr/lib/systemd/user/kavreltoxml.timer") as f:
            self.assertIn("OnCalendar=daily", f.read())

    def run_as_nobody(self, args, env):
        nobody = pwd.getpwnam("nobody")
        cmd = ["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid, "--clear-groups"] + args
        return subprocess.run(cmd, env=env, cwd=self.home, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=300)

    def user_home(self):
        self.home = tempfile.mkdtemp(prefix="home_", dir=self.work)
        self.config = os.path.join(self.home, "cfg", "kavreltoxml")
        os.makedirs(self.config)
        with open(os.path.join(self.config, "kavreltoxml.INI"), "wb") as f:
            f.write(ini_text({"BaseURL": self.site.base_url, "SingleDayFilePath": self.home + "/days/",
                              "Timezone": "+0100"}, CHANNELS))
        os.makedirs(os.path.join(self.home, "days"))
        nobody = pwd.getpwnam("nobody")
        for root, dirs, files in os.walk(self.home):
            for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                os.chown(name, nobody.pw_uid, nobody.pw_gid)
        return {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": self.home, "KAVREL_PAUSE_SCALE": "0",
                "XDG_CONFIG_HOME": os.path.join(self.home, "cfg")}

    def test_installed_grabber_runs_from_the_path_with_settings_in_xdg_config_home(self):
        env = self.user_home()
        before = sorted(os.listdir("/usr/bin"))
        p = self.run_as_nobody(["tv_grab_nl_kavrel", "--days", "1", "--quiet"], env)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(p.stderr, b"")
        self.assertIn(b"<programme", p.stdout)
        self.assertTrue(p.stdout.rstrip().endswith(b"</tv>"))
        # Log beside the settings, no temporary file left; nothing written in the program folder.
        self.assertIn("kavreltoxml.log", os.listdir(self.config))
        self.assertFalse([n for n in os.listdir(self.config) if n.startswith("Kavrel_temp")])
        self.assertEqual(sorted(os.listdir("/usr/bin")), before)

        # A read-only settings folder: log and run lock go to the state folder.
        os.chmod(self.config, 0o555)
        p = self.run_as_nobody(["tv_grab_nl_kavrel", "--days", "1", "--quiet"], env)
        self.assertEqual(p.returncode, 0, p.stderr)
        state = os.path.join(self.home, ".local", "state", "kavreltoxml")
        self.assertIn("kavreltoxml.log", os.listdir(state))
        self.assertIn("kavreltoxml.INI.lock", os.listdir(state))

        # The description needs no settings at all.
        p = self.run_as_nobody(["tv_grab_nl_kavrel", "--description"], {"PATH": env["PATH"], "HOME": "/nonexistent"})
        self.assertEqual((p.returncode, p.stdout), (0, b"Netherlands (Kavrel guide)\n"))


def main():
    if os.geteuid() != 0:
        print("package_test: skipped: installing a Debian package needs root (run the tests as root)")
        sys.exit(SKIP)
    if not BUILD:
        print("package_test: KB_BUILD_DIR must name the build folder", file=sys.stderr)
        sys.exit(1)
    unittest.main()


if __name__ == "__main__":
    main()
