"""Trying boxferry without a receiver: scripts/install-emulator (what `make emulator DIR=...`
runs) puts the emulated receiver library into a folder the user names, boxferry finds it there
through LD_LIBRARY_PATH and lists the emulated disk; a folder the system's loader searches by
itself is refused."""

import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("KB_SOURCE_DIR", os.path.dirname(os.path.dirname(HERE)))
BIN_DIR = os.environ.get("KB_BIN_DIR", "")
BOXFERRY = os.environ.get("BOXFERRY_BIN", "")
INSTALL = os.path.join(SOURCE, "scripts", "install-emulator")


class EmulatorInstallTest(unittest.TestCase):
    def setUp(self):
        self.library = os.path.join(BIN_DIR, "libpvrusb.so")
        if not (BOXFERRY and os.path.exists(self.library)):
            self.skipTest("needs boxferry and the emulated library of a Linux build")
        self.work = tempfile.mkdtemp(prefix="emu_install_")
        self.addCleanup(shutil.rmtree, self.work, True)

    def test_boxferry_lists_the_emulated_disk_with_the_library_from_the_named_folder(self):
        folder = os.path.join(self.work, "my lib")
        p = subprocess.run([INSTALL, self.library, folder], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(os.listdir(folder), ["libpvrusb.so"])
        self.assertIn(b"LD_LIBRARY_PATH=" + folder.encode(), p.stdout)
        # boxferry as an installed program: alone in its folder, no library beside it.
        alone = os.path.join(self.work, "bin")
        os.makedirs(alone)
        boxferry = shutil.copy(BOXFERRY, os.path.join(alone, "boxferry"))
        disk = os.path.join(self.work, "disk")
        os.makedirs(os.path.join(disk, "DataFiles"))
        with open(os.path.join(disk, "DataFiles", "Journaal.rec"), "wb") as f:
            f.write(b"x" * 1234)
        env = {"PATH": "/usr/bin:/bin", "PVRSIM_DISK": disk}
        listing = [boxferry, "#:\\DataFiles\\*", "/L"]
        p = subprocess.run(listing, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual((p.returncode, p.stdout.splitlines()[-1:]), (3, [b"Can not find PVRUSB.DLL."]))
        self.assertIn(b"install the receiver maker's libpvrusb.so", p.stderr)
        env["LD_LIBRARY_PATH"] = folder
        p = subprocess.run(listing, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(p.returncode, 0, p.stdout + p.stderr)
        self.assertIn(b"1234  Journaal.rec", p.stdout)

    def test_a_folder_the_system_loader_searches_is_refused(self):
        # Checked without copying, so a fault here cannot put a library into the system.
        for folder in ("/usr/lib", "/usr/local/lib", "/usr/lib/x86_64-linux-gnu", "/usr/local/../lib"):
            p = subprocess.run([INSTALL, "--check", folder], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=60)
            self.assertEqual(p.returncode, 2, folder)
            self.assertIn(b"searched by the system's loader", p.stderr)
        p = subprocess.run([INSTALL, "--check", os.path.join(self.work, "mine")], timeout=60)
        self.assertEqual(p.returncode, 0)


if __name__ == "__main__":
    unittest.main()
