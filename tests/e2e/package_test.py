"""End-to-end test of the Debian packages kavreltoxml and boxferry: they are built with CPack
from this build, checked by lintian, installed with dpkg, and the installed tv_grab_nl_kavrel
runs from the PATH as an unprivileged user, with its settings in a temporary XDG_CONFIG_HOME
and the program folder read-only. The packages are removed again at the end. Needs root
(dpkg); skipped with a message otherwise."""

import glob
import gzip
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree

from grabber_support import GuideSite, ini_text

BUILD = os.environ.get("KB_BUILD_DIR", "")
PACKAGES = ("kavreltoxml", "boxferry")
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
        cls.debs = {}
        for name in PACKAGES:
            debs = glob.glob(os.path.join(cls.work, name + "_*.deb"))
            if len(debs) != 1:
                raise AssertionError("expected one %s package, found %s" % (name, os.listdir(cls.work)))
            cls.debs[name] = debs[0]
        p = dpkg("-i", *cls.debs.values())
        if p.returncode != 0:
            raise AssertionError("dpkg -i failed:\n" + p.stdout.decode(errors="replace"))
        cls.site = GuideSite()

    @classmethod
    def tearDownClass(cls):
        cls.site.stop()
        p = dpkg("--purge", *PACKAGES)
        shutil.rmtree(cls.work, ignore_errors=True)
        if p.returncode != 0:
            raise AssertionError("dpkg --purge failed:\n" + p.stdout.decode(errors="replace"))
        if any(os.path.lexists("/usr/bin/" + name) for name in ("tv_grab_nl_kavrel",) + PACKAGES):
            raise AssertionError("the package's programs are still there after removal")

    def files_of(self, package):
        listing = subprocess.run(["dpkg", "-L", package], stdout=subprocess.PIPE, check=True).stdout.decode()
        return set(listing.split())

    def test_each_package_holds_its_program_and_nothing_of_the_emulator(self):
        expected = {
            "kavreltoxml": ["/usr/bin/kavreltoxml", "/usr/bin/tv_grab_nl_kavrel",
                            "/usr/share/man/man1/kavreltoxml.1.gz", "/usr/share/man/man1/tv_grab_nl_kavrel.1.gz",
                            "/usr/share/doc/kavreltoxml/examples/kavreltoxml.INI",
                            "/usr/lib/systemd/user/kavreltoxml.service", "/usr/lib/systemd/user/kavreltoxml.timer",
                            "/usr/lib/systemd/system/kavreltoxml@.service",
                            "/usr/lib/systemd/system/kavreltoxml@.timer",
                            "/usr/share/icons/hicolor/scalable/apps/kavreltoxml.svg"],
            "boxferry": ["/usr/bin/boxferry", "/usr/share/man/man1/boxferry.1.gz"],
        }
        for package, paths in expected.items():
            files = self.files_of(package)
            for path in paths + ["/usr/share/doc/%s/copyright" % package, "/usr/share/doc/%s/changelog.gz" % package]:
                self.assertIn(path, files, package)
            self.assertFalse([f for f in files if "pvrusb" in f.lower()], "the emulated library is not shipped")
            self.assertFalse([f for f in files if f.endswith("_test")], "no test program is shipped")
            synopsis = subprocess.run(["dpkg-query", "-W", "-f", "${Description}", package],
                                      stdout=subprocess.PIPE, check=True).stdout.decode().splitlines()[0]
            self.assertIn({"kavreltoxml": "TV-guide grabber", "boxferry": "PVR receiver"}[package], synopsis)
            other = [p for p in PACKAGES if p != package][0]
            self.assertNotIn("/usr/bin/" + other, files)
        self.assertEqual(os.readlink("/usr/bin/tv_grab_nl_kavrel"), "kavreltoxml")
        with open("/usr/lib/systemd/user/kavreltoxml.timer") as f:
            self.assertIn("OnCalendar=daily", f.read())
        with open("/usr/lib/systemd/user/kavreltoxml.service") as f:
            self.assertNotIn("network-online", f.read(), "a user unit cannot order itself after a system target")
        with open("/usr/lib/systemd/system/kavreltoxml@.service") as f:
            self.assertIn("User=%i", f.read())

    def test_manual_pages_describe_the_linux_programs(self):
        sections = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES",
                    "SEE ALSO"]
        pages = {}
        for program in PACKAGES:
            with gzip.open("/usr/share/man/man1/%s.1.gz" % program, "rt", encoding="utf-8") as f:
                page = pages[program] = f.read()
            self.assertRegex(page.splitlines()[0], r'^\.TH %s 1 \d{4}-\d\d-\d\d ' % program.upper())
            found = [line[4:].strip('"') for line in page.splitlines() if line.startswith(".SH ")]
            self.assertEqual(found, sections, program)
            # A Linux page: no Windows prompt, program file or system directory.
            windows = re.findall(r"C:\\>|\.exe\b|system directory", page, re.IGNORECASE)
            self.assertEqual(windows, [], program)
            # man renders it without a warning.
            p = subprocess.run(["man", "--warnings", "-l", "/usr/share/man/man1/%s.1.gz" % program],
                               env={"PATH": "/usr/bin:/bin", "MANWIDTH": "80", "LANG": "C.UTF-8"},
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
            self.assertEqual((p.returncode, p.stderr), (0, b""), program)
            self.assertIn(b"EXIT STATUS", p.stdout)
        # Every option the grabber's help names is on its page; the XDG places and a drop-in
        # for an output outside the sandbox too.
        help_text = subprocess.run(["kavreltoxml", "--help"], stdout=subprocess.PIPE, check=True).stdout.decode()
        for option in set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*)", help_text.split("Options:")[1].split("Files:")[0])):
            self.assertIn(option.replace("-", "\\-"), pages["kavreltoxml"], option)
        for text in ("XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "ReadWritePaths=", "loginctl enable\\-linger",
                     "BaseURL="):
            self.assertIn(text, pages["kavreltoxml"])
        # boxferry's page names the library and where it is looked for, and how to try it.
        files = pages["boxferry"].split(".SH FILES")[1].split(".SH ")[0]
        self.assertIn("libpvrusb.so", files)
        self.assertIn("LD_LIBRARY_PATH", files)
        self.assertIn("make emulator DIR=", pages["boxferry"])
        self.assertIn("PVRSIM_DISK", pages["boxferry"])
        usage = subprocess.run(["boxferry", "-?"], stdout=subprocess.PIPE, check=True).stdout.decode()
        for switch in set(re.findall(r"--[a-z]+", usage)):
            self.assertIn(switch.replace("-", "\\-"), pages["boxferry"], switch)

    def test_bash_completion_files_are_installed(self):
        folder = "/usr/share/bash-completion/completions/"
        self.assertIn(folder + "kavreltoxml", self.files_of("kavreltoxml"))
        self.assertIn(folder + "tv_grab_nl_kavrel", self.files_of("kavreltoxml"))
        self.assertIn(folder + "boxferry", self.files_of("boxferry"))
        self.assertEqual(os.readlink(folder + "tv_grab_nl_kavrel"), "kavreltoxml")
        for name, function in (("kavreltoxml", "_kavreltoxml"), ("boxferry", "_boxferry")):
            p = subprocess.run(["bash", "--norc", "-c", 'source "$1" && complete -p "$2"', "bash", folder + name,
                                name], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
            self.assertEqual(p.stderr, b"")
            self.assertIn(("-F %s %s" % (function, name)).encode(), p.stdout)

    def test_the_system_wide_template_is_a_valid_unit_for_a_named_user(self):
        if not shutil.which("systemd-analyze"):
            self.skipTest("no systemd-analyze on this machine")
        units = tempfile.mkdtemp(prefix="units_", dir=self.work)
        for kind in ("service", "timer"):
            shutil.copy("/usr/lib/systemd/system/kavreltoxml@.%s" % kind,
                        os.path.join(units, "kavreltoxml@alice.%s" % kind))
        p = subprocess.run(["systemd-analyze", "verify", "kavreltoxml@alice.service", "kavreltoxml@alice.timer"],
                           cwd=units, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        self.assertEqual((p.returncode, p.stdout.decode(errors="replace")), (0, ""))

    def exposure(self, unit_path, instance_name):
        """systemd-analyze's overall exposure level of a unit file, as an instance."""
        units = tempfile.mkdtemp(prefix="units_", dir=self.work)
        shutil.copy(unit_path, os.path.join(units, instance_name))
        p = subprocess.run(["systemd-analyze", "security", "--offline=true", "--no-pager", instance_name],
                           cwd=units, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        found = re.search(rb"Overall exposure level for \S+: (\d+\.\d)", p.stdout)
        self.assertIsNotNone(found, p.stdout.decode(errors="replace"))
        return float(found.group(1))

    def test_the_system_wide_service_is_sandboxed(self):
        if not shutil.which("systemd-analyze"):
            self.skipTest("no systemd-analyze on this machine")
        self.assertLessEqual(self.exposure("/usr/lib/systemd/system/kavreltoxml@.service", "kavreltoxml@alice.service"),
                             4.0)
        with open("/usr/lib/systemd/system/kavreltoxml@.service") as f:
            unit = f.read()
        # It still reaches the web and writes in its user's home.
        self.assertRegex(unit, r"(?m)^RestrictAddressFamilies=.*\bAF_INET\b.*\bAF_INET6\b")
        self.assertRegex(unit, r"(?m)^ProtectHome=read-only$")
        self.assertRegex(unit, r"(?m)^ReadWritePaths=-/home/%i$")

    def test_the_user_service_takes_what_a_user_manager_enforces(self):
        with open("/usr/lib/systemd/user/kavreltoxml.service") as f:
            unit = f.read()
        for directive in ("NoNewPrivileges=yes", "SystemCallFilter=@system-service", "SystemCallArchitectures=native",
                          "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX", "MemoryDenyWriteExecute=yes"):
            self.assertRegex(unit, r"(?m)^%s$" % re.escape(directive))
        # A user manager cannot drop capabilities or build mount namespaces without user
        # namespaces: such a directive would keep the unit from starting.
        for directive in ("CapabilityBoundingSet", "ProtectSystem", "PrivateTmp", "PrivateDevices", "ProtectHome"):
            self.assertNotRegex(unit, r"(?m)^%s=" % directive)
        if shutil.which("systemd-analyze"):
            runtime = tempfile.mkdtemp(prefix="runtime_", dir=self.work)
            p = subprocess.run(["systemd-analyze", "--user", "verify", "/usr/lib/systemd/user/kavreltoxml.service",
                                "/usr/lib/systemd/user/kavreltoxml.timer"],
                               env={"PATH": "/usr/bin:/bin", "XDG_RUNTIME_DIR": runtime}, cwd=runtime,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
            self.assertEqual((p.returncode, p.stdout.decode(errors="replace")), (0, ""))

    def test_purge_removes_the_links_that_enabled_the_timers(self):
        system_link = "/etc/systemd/system/timers.target.wants/kavreltoxml@nobody.timer"
        global_link = "/etc/systemd/user/timers.target.wants/kavreltoxml.timer"
        for command in (["systemctl", "enable", "kavreltoxml@nobody.timer"],
                        ["systemctl", "--global", "enable", "kavreltoxml.timer"]):
            p = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
            self.assertEqual(p.returncode, 0, p.stdout)
        for link in (system_link, global_link):
            self.assertTrue(os.path.islink(link), link)
        # A unit of the same name that the administrator wrote in /etc is not the package's.
        own_unit = "/etc/systemd/system/kavreltoxml@.timer"
        own_link = "/etc/systemd/system/timers.target.wants/kavreltoxml@bob.timer"
        with open(own_unit, "w") as f:
            f.write("[Timer]\nOnCalendar=weekly\n[Install]\nWantedBy=timers.target\n")
        os.symlink(own_unit, own_link)
        try:
            p = dpkg("--purge", "kavreltoxml")
            self.assertEqual(p.returncode, 0, p.stdout)
            for link in (system_link, global_link):
                self.assertFalse(os.path.lexists(link), link + " is left after the purge")
            self.assertTrue(os.path.islink(own_link), "the administrator's own unit keeps its link")
        finally:
            for path in (own_link, own_unit, system_link, global_link):
                if os.path.lexists(path):
                    os.remove(path)
            p = dpkg("-i", self.debs["kavreltoxml"])
            self.assertEqual(p.returncode, 0, p.stdout)

    def test_maintainer_scripts_reload_the_service_manager_and_stop_the_timers(self):
        # The scripts run as dpkg runs them, on a machine whose service manager is systemd
        # (a private /run with /run/systemd/system), with a systemctl that records its calls
        # and without a policy-rc.d that forbids service actions (as containers have).
        control = tempfile.mkdtemp(prefix="control_", dir=self.work)
        subprocess.run(["dpkg-deb", "-e", self.debs["kavreltoxml"], control], check=True)
        fake = tempfile.mkdtemp(prefix="fakebin_", dir=self.work)
        calls = os.path.join(fake, "calls")
        with open(os.path.join(fake, "systemctl"), "w") as f:
            f.write("#!/bin/sh\necho \"$*\" >> %s\n[ \"$1\" = --version ] && echo 'systemd 252 (252)'\n"
                    "exit 0\n" % calls)
        os.chmod(os.path.join(fake, "systemctl"), 0o755)
        cases = [
            ("postinst", "configure", "--system daemon-reload"),
            ("postinst", "abort-remove", "--system daemon-reload"),
            ("prerm", "remove", "stop kavreltoxml@*.timer kavreltoxml@*.service"),
            ("postrm", "remove", "--system daemon-reload"),
            ("postrm", "purge", "--system daemon-reload"),
        ]
        for script, action, expected in cases:
            if os.path.exists(calls):
                os.remove(calls)
            path = os.path.join(control, script)
            self.assertTrue(os.access(path, os.X_OK), script)
            shell = ("mount -t tmpfs none /run && mkdir -p /run/systemd/system && "
                     "{ [ ! -e /usr/sbin/policy-rc.d ] || mount --bind /dev/null /usr/sbin/policy-rc.d; } && "
                     "PATH=%s:/usr/sbin:/usr/bin:/sbin:/bin \"$0\" \"$1\"" % fake)
            p = subprocess.run(["unshare", "-m", "sh", "-c", shell, path, action],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
            self.assertEqual(p.returncode, 0, (script, action, p.stdout))
            with open(calls) if os.path.exists(calls) else open(os.devnull) as f:
                made = f.read()
            self.assertIn(expected, made, (script, action))
        # Without systemd as the service manager the scripts ask it nothing.
        os.remove(calls)
        p = subprocess.run(["sh", "-c", "PATH=%s:/usr/sbin:/usr/bin:/sbin:/bin \"$0\" configure" % fake,
                            os.path.join(control, "postinst")], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                           timeout=60)
        self.assertEqual(p.returncode, 0, p.stdout)
        if not os.path.isdir("/run/systemd/system"):
            self.assertFalse(os.path.exists(calls))

    def test_documentation_is_the_users_readme_compressed_and_sizes_are_counted(self):
        for package in PACKAGES:
            files = self.files_of(package)
            readme = "/usr/share/doc/%s/README.md.gz" % package
            self.assertIn(readme, files)
            self.assertNotIn("/usr/share/doc/%s/README.md" % package, files)
            with gzip.open(readme, "rt", encoding="utf-8") as f:
                text = f.read()
            self.assertIn("boxferry", text)
            # A user's document: no numbered behaviour rules, commit hashes or load averages.
            self.assertEqual(re.findall(r"(?m)^\d{2,3}\. .*", text), [])
            self.assertEqual(re.findall(r"(?<![-\w.])(?=[0-9a-f]*[a-f])(?=[0-9a-f]*\d)[0-9a-f]{7,10}(?!\w)", text), [])
            self.assertNotIn("load average", text)
            # Installed-Size counts this package's files as dpkg does (KiB rounded up per file,
            # 1 per other entry).
            listing = subprocess.run(["dpkg-deb", "-c", self.debs[package]], stdout=subprocess.PIPE,
                                     check=True).stdout.decode().splitlines()
            entries = [line.split() for line in listing]
            files_kib = sum((int(e[2]) + 1023) // 1024 for e in entries if e[0].startswith("-"))
            declared = int(subprocess.run(["dpkg-deb", "-f", self.debs[package], "Installed-Size"],
                                          stdout=subprocess.PIPE, check=True).stdout)
            self.assertGreaterEqual(declared, files_kib, package)
            self.assertLessEqual(declared, files_kib + len(entries), package)

    def test_lintian_finds_nothing_to_report(self):
        # One run for both packages: lintian's own start takes most of its time.
        p = subprocess.run(["lintian", "--tag-display-limit", "0"] + sorted(self.debs.values()),
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        report = [line for line in p.stdout.decode(errors="replace").splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(report, [])
        self.assertEqual(p.returncode, 0, p.stdout)

    def test_a_headless_install_needs_no_x11_library(self):
        fields = {}
        for field in ("Depends", "Recommends"):
            fields[field] = subprocess.run(["dpkg-deb", "-f", self.debs["kavreltoxml"], field],
                                           stdout=subprocess.PIPE, check=True).stdout.decode()
        self.assertNotIn("libx11", fields["Depends"])
        self.assertIn("libx11", fields["Recommends"])
        needed = subprocess.run(["ldd", "/usr/bin/kavreltoxml"], stdout=subprocess.PIPE, check=True).stdout.decode()
        self.assertIn("libcurl", needed)
        self.assertNotIn("libX11", needed)

    def test_the_copier_needs_no_http_or_x11_library(self):
        # boxferry copies files: neither its package nor its program may pull in the
        # grabber's HTTP client or X11 libraries.
        depends = subprocess.run(["dpkg-deb", "-f", self.debs["boxferry"], "Depends"],
                                 stdout=subprocess.PIPE, check=True).stdout.decode()
        needed = subprocess.run(["ldd", "/usr/bin/boxferry"], stdout=subprocess.PIPE, check=True).stdout.decode()
        for library in ("libcurl", "libX11", "libxml2"):
            self.assertNotIn(library.lower(), depends.lower(), library)
            self.assertNotIn(library, needed, library)

    def test_installed_programs_are_stripped_and_hardened(self):
        for program in PACKAGES:
            path = "/usr/bin/" + program
            sections = subprocess.run(["readelf", "-S", "-W", path], stdout=subprocess.PIPE, check=True).stdout
            self.assertNotIn(b".debug_info", sections, program)
            self.assertNotIn(b".symtab", sections, program)
            dynamic = subprocess.run(["readelf", "-d", "-W", path], stdout=subprocess.PIPE, check=True).stdout
            self.assertRegex(dynamic, rb"BIND_NOW|FLAGS.*\bNOW\b", program)
            symbols = subprocess.run(["readelf", "--dyn-syms", "-W", path], stdout=subprocess.PIPE, check=True).stdout
            self.assertIn(b"__stack_chk_fail", symbols, program)
            self.assertRegex(symbols, rb"__\w+_chk@", program)

    def test_without_home_a_users_folders_come_from_the_password_database(self):
        # A service started without HOME (cron, a unit without User=) finds its user's folders
        # through the password database: a temporary user whose home is a scratch folder.
        home = os.path.join(self.work, "pwhome_%d" % os.getpid())
        user = "kbtest%d" % os.getpid()
        subprocess.run(["useradd", "--home-dir", home, "--create-home", "--shell", "/bin/sh", user], check=True)
        self.addCleanup(subprocess.run, ["userdel", user])
        entry = pwd.getpwnam(user)
        config = os.path.join(home, ".config", "kavreltoxml")
        os.makedirs(config)
        with open(os.path.join(config, "kavreltoxml.INI"), "wb") as f:
            f.write(ini_text({"BaseURL": self.site.base_url, "Timezone": "+0100"}, CHANNELS))
        subprocess.run(["chown", "-R", "%d:%d" % (entry.pw_uid, entry.pw_gid), home], check=True)
        p = subprocess.run(["setpriv", "--reuid=%d" % entry.pw_uid, "--regid=%d" % entry.pw_gid, "--clear-groups",
                            "tv_grab_nl_kavrel", "--days", "1", "--quiet"],
                           env={"PATH": "/usr/bin:/bin", "KAVREL_PAUSE_SCALE": "0"}, cwd="/",
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn(b"<programme", p.stdout)
        self.assertIn("kavreltoxml.log", os.listdir(os.path.join(home, ".local", "state", "kavreltoxml")))
        self.assertTrue([n for n in os.listdir(os.path.join(home, ".cache", "kavreltoxml"))
                         if n.startswith("kavreltoxml.INI-Kavrel_")])

    def test_a_run_works_inside_the_system_units_file_sandbox(self):
        # What of kavreltoxml@.service's sandbox can be built here without systemd: a private
        # mount namespace with the system read-only, the user's /home/USER writable (its
        # ReadWritePaths=), a private /tmp, and no new privileges. The run writes only there;
        # a total file elsewhere fails until it is made writable, as a drop-in's
        # ReadWritePaths= does.
        with open("/usr/lib/systemd/system/kavreltoxml@.service") as f:
            unit = f.read()
        for directive in ("ProtectSystem=strict", "ProtectHome=read-only", "ReadWritePaths=-/home/%i",
                          "PrivateTmp=yes", "NoNewPrivileges=yes"):
            self.assertIn(directive, unit.splitlines())
        user = "kbbox%d" % os.getpid()
        home = "/home/" + user
        subprocess.run(["useradd", "--create-home", "--home-dir", home, "--shell", "/bin/sh", user], check=True)
        self.addCleanup(shutil.rmtree, home, True)
        self.addCleanup(subprocess.run, ["userdel", user])
        entry = pwd.getpwnam(user)
        config = os.path.join(home, ".config", "kavreltoxml")
        os.makedirs(config)
        outside = tempfile.mkdtemp(prefix="mediacentre_", dir="/var/tmp")
        self.addCleanup(shutil.rmtree, outside, True)
        os.chown(outside, entry.pw_uid, entry.pw_gid)

        def run(total, writable=()):
            with open(os.path.join(config, "kavreltoxml.INI"), "wb") as f:
                f.write(ini_text({"BaseURL": self.site.base_url, "Timezone": "+0100", "TotalEpgFileName": total,
                                  "Download_Previous_Number_of_days": "0", "Download_Comming_Number_of_days": "1"},
                                 CHANNELS))
            subprocess.run(["chown", "-R", "%d:%d" % (entry.pw_uid, entry.pw_gid), home], check=True)
            binds = "".join('mount --bind "%s" "%s" && ' % (w, w) for w in (home,) + tuple(writable))
            shell = (binds + "mount -o remount,bind,ro / && mount -t tmpfs none /tmp && "
                     "exec setpriv --no-new-privs --reuid=%d --regid=%d --clear-groups kavreltoxml"
                     % (entry.pw_uid, entry.pw_gid))
            return subprocess.run(["unshare", "-m", "sh", "-c", shell], cwd=home,
                                  env={"PATH": "/usr/bin:/bin", "HOME": home, "KAVREL_PAUSE_SCALE": "0"},
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)

        p = run("~/guide.xml")
        self.assertEqual(p.returncode, 0, p.stderr)
        with open(os.path.join(home, "guide.xml"), "rb") as f:
            self.assertIn(b"<programme", f.read())
        self.assertIn("kavreltoxml.log", os.listdir(os.path.join(home, ".local", "state", "kavreltoxml")))
        # Outside the home: refused by the read-only system, then written once made writable.
        target = os.path.join(outside, "guide.xml")
        p = run(target)
        self.assertEqual(p.returncode, 1, p.stderr)
        self.assertFalse(os.path.exists(target))
        p = run(target, writable=(outside,))
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertTrue(os.path.exists(target))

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
        # Only the settings in the settings folder; log and run lock in the state folder, no
        # temporary file left; nothing written in the program folder.
        state = os.path.join(self.home, ".local", "state", "kavreltoxml")
        self.assertEqual(os.listdir(self.config), ["kavreltoxml.INI"])
        self.assertEqual(sorted(os.listdir(state)), ["kavreltoxml.INI.lock", "kavreltoxml.log"])
        self.assertEqual(sorted(os.listdir("/usr/bin")), before)

        # A read-only settings folder changes nothing.
        os.chmod(self.config, 0o555)
        p = self.run_as_nobody(["tv_grab_nl_kavrel", "--days", "1", "--quiet"], env)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(sorted(os.listdir(state)), ["kavreltoxml.INI.lock", "kavreltoxml.log"])

        # The configured channels as XMLTV, one element per channel, for a media centre's mapping.
        p = self.run_as_nobody(["tv_grab_nl_kavrel", "--list-channels"], env)
        self.assertEqual((p.returncode, p.stderr), (0, b""))
        root = ElementTree.fromstring(p.stdout)
        self.assertEqual([(c.get("id"), c.findtext("display-name")) for c in root.iter("channel")],
                         [(station, name) for name, station in CHANNELS])
        self.assertEqual(len(root), len(CHANNELS))

        # The description and the version need no settings at all.
        p = self.run_as_nobody(["kavreltoxml", "--version"], {"PATH": env["PATH"], "HOME": "/nonexistent"})
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertRegex(p.stdout, rb"^kavreltoxml \d+\.\d+\.\d+\n$")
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
