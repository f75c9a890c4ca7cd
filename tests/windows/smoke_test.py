"""Smoke tests of the Windows programs under Wine: boxferry.exe against the emulated receiver
(PVRUSB.DLL beside it), kavreltoxml.exe against the sample guide site on loopback (its total
file compared byte for byte with the Linux build's), both programs in folders and with files
whose names carry accents (ANSI code page 1252), and, when KB_WIN_DISPLAY names an X
display running Wine's desktop, the grabber's tray icon, menu and Exit and the UpdateEPG
message to a test window.

Environment: KB_WIN_BIN (the cross build's bin folder), KB_LINUX_GRABBER (the Linux
kavreltoxml), KB_SOURCE_DIR, WINEPREFIX; KB_WIN_DISPLAY optional."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

SOURCE = os.environ["KB_SOURCE_DIR"]
WIN_BIN = os.environ["KB_WIN_BIN"]
LINUX_GRABBER = os.environ.get("KB_LINUX_GRABBER", "")
DISPLAY = os.environ.get("KB_WIN_DISPLAY", "")
WINE = shutil.which("wine")


def wine_env(**extra):
    """The environment of a Wine program: every program runs on the test display's desktop
    when there is one, and on none otherwise."""
    env = dict(os.environ)
    env["WINEDEBUG"] = "-all"
    env.pop("DISPLAY", None)
    if DISPLAY:
        env["DISPLAY"] = DISPLAY
    env.update(extra)
    return env


def restart_wine_desktop():
    """A fresh Wine server with its system processes and its desktop on the test display, kept
    up until the next restart (wine-desktop in this folder)."""
    subprocess.run([os.path.join(SOURCE, "tests", "windows", "wine-desktop"), DISPLAY, WIN_BIN], env=wine_env(),
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True, timeout=180)


def winpath(path):
    return subprocess.run(["winepath", "-w", path], env=wine_env(), check=True, capture_output=True,
                          text=True).stdout.strip()


def run_wine(args, cwd, timeout=120, **env):
    """Runs a program to its end and gives its status and output. The output is caught in
    files: Wine processes started on the way inherit it, and a pipe stays open as long as they
    live."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        run = subprocess.run([WINE] + args, cwd=cwd, env=wine_env(**env), stdin=subprocess.DEVNULL,
                             stdout=out, stderr=err, timeout=timeout)
        out.seek(0)
        err.seek(0)
        return subprocess.CompletedProcess(run.args, run.returncode, out.read(), err.read())


class Site:
    def __init__(self, *options):
        self.folder = tempfile.mkdtemp(prefix="kb_win_site_")
        port_file = os.path.join(self.folder, "port")
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(SOURCE, "testsite", "guidesite.py"), "--port", "0",
             "--port-file", port_file, "--exit-with-parent"] + list(options),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.time() + 20
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if time.time() > deadline:
                raise RuntimeError("the guide site did not start")
            time.sleep(0.05)
        with open(port_file) as f:
            self.base_url = "http://127.0.0.1:%d/" % int(f.read().strip())

    def get(self, path):
        with urllib.request.urlopen(self.base_url + path.lstrip("/"), timeout=30) as r:
            return r.read()

    def stop(self):
        self.process.terminate()
        self.process.wait(10)
        shutil.rmtree(self.folder, ignore_errors=True)


class Case(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="kb_win_")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.work, *parts)


class BoxferryTest(Case):
    """boxferry.exe with the emulated receiver; the receiver's disk is a folder given as a
    Windows path."""

    def setUp(self):
        super().setUp()
        for sub in ("disk/DataFiles", "pc", "back"):
            os.makedirs(self.path(sub))
        shutil.copy(os.path.join(WIN_BIN, "boxferry.exe"), self.work)
        shutil.copy(os.path.join(WIN_BIN, "PVRUSB.DLL"), self.work)
        self.files = {"one.rec": b"hello receiver\r\n", "two.rec": os.urandom(2097152 + 4099),
                      "three.ts": b"x" * 1000}
        for name, data in self.files.items():
            with open(self.path("pc", name), "wb") as f:
                f.write(data)
        self.disk = winpath(self.path("disk"))

    def boxferry(self, *args, status=0):
        run = run_wine([self.path("boxferry.exe")] + list(args), cwd=self.work, PVRSIM_DISK=self.disk)
        out = run.stdout.decode("cp850").split("\r\n")
        self.assertEqual(run.returncode, status, out)
        return out

    def check_copies(self, folder):
        for name, data in self.files.items():
            with open(os.path.join(folder, name), "rb") as f:
                self.assertEqual(f.read(), data, name)

    def test_stream_mode_both_ways(self):
        out = self.boxferry("pc\\*.*", "#:\\DataFiles\\")
        self.assertEqual(out[:3], ["Try to detect PVR device...", "PVR device found. Ready to copy file.",
                                   "Status: Turbo Mode = [OFF], Assist Mode = [OFF], Buffer Size = [2097152 Byte]"])
        self.assertEqual(out[-2:], ["3 files copied.", ""])
        self.assertEqual(sum(1 for line in out if line.startswith("Copy done: ")), 3)
        self.check_copies(self.path("disk", "DataFiles"))
        out = self.boxferry("#:\\DataFiles\\*.*", "back\\", "/T")
        self.assertEqual(out[2], "Status: Turbo Mode = [ON], Assist Mode = [OFF], Buffer Size = [2097152 Byte]")
        self.assertEqual(out[-2], "3 files copied.")
        self.check_copies(self.path("back"))

    def test_pc_copy_prints_names_in_the_oem_code_page(self):
        with open(self.path("pc", "caf\xe9.ts"), "wb") as f:
            f.write(b"y" * 10)
        run = run_wine([self.path("boxferry.exe"), "pc\\caf*.ts", "back\\"], cwd=self.work, PVRSIM_DISK=self.disk)
        self.assertEqual(run.returncode, 0, run.stdout)
        # e-acute is 0xE9 in the ANSI code page and 0x82 in the console's OEM code page.
        self.assertIn(b"Copy file: caf\x82.ts (10 Bytes)\r\n", run.stdout)
        with open(self.path("back", "caf\xe9.ts"), "rb") as f:
            self.assertEqual(f.read(), b"y" * 10)

    def test_receiver_name_with_an_accent_both_ways(self):
        # The receiver's names are ANSI code page bytes (e-acute 0xE9); the emulated disk keeps
        # the name the system spells, and a listing gives the same bytes back.
        with open(self.path("pc", "caf\xe9.ts"), "wb") as f:
            f.write(b"accent\r\n")
        out = self.boxferry("pc\\caf*.ts", "#:\\DataFiles\\")
        self.assertEqual(out[-2], "1 files copied.", out)
        with open(self.path("disk", "DataFiles", "caf\xe9.ts"), "rb") as f:
            self.assertEqual(f.read(), b"accent\r\n")
        run = run_wine([self.path("boxferry.exe"), "#:\\DataFiles\\caf*.ts", "back\\"], cwd=self.work,
                       PVRSIM_DISK=self.disk)
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertIn(b"Copy file: caf\x82.ts (8 Bytes)\r\n", run.stdout)
        with open(self.path("back", "caf\xe9.ts"), "rb") as f:
            self.assertEqual(f.read(), b"accent\r\n")

    def test_assist_mode_both_ways(self):
        out = self.boxferry("pc\\*.rec", "#:\\DataFiles\\", "/A")
        self.assertEqual(out[2], "Status: Turbo Mode = [OFF], Assist Mode = [ON], Buffer Size = [NONE]")
        self.assertEqual(out[-2], "2 files copied.")
        out = self.boxferry("#:\\DataFiles\\*.rec", "back\\", "/A")
        self.assertEqual(out[-2], "2 files copied.")
        for name in ("one.rec", "two.rec"):
            with open(self.path("back", name), "rb") as f:
                self.assertEqual(f.read(), self.files[name])

    def test_program_folder_and_pc_names_with_accents(self):
        # The program and its PVRUSB.DLL in a folder named "José", a PC file "café.rec" in the
        # same folder: to the receiver and back into an accented folder, all named on the command
        # line, which the program gets in the ANSI code page.
        folder = self.path("Jos\xe9")
        os.makedirs(os.path.join(folder, "terug"))
        for name in ("boxferry.exe", "PVRUSB.DLL"):
            shutil.copy(os.path.join(WIN_BIN, name), folder)
        with open(os.path.join(folder, "caf\xe9.rec"), "wb") as f:
            f.write(b"accent in folder\r\n")
        program = os.path.join(folder, "boxferry.exe")
        run = run_wine([program, winpath(os.path.join(folder, "caf\xe9.rec")), "#:\\DataFiles\\"], cwd=self.work,
                       PVRSIM_DISK=self.disk)
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertIn(b"1 files copied.\r\n", run.stdout)
        with open(self.path("disk", "DataFiles", "caf\xe9.rec"), "rb") as f:
            self.assertEqual(f.read(), b"accent in folder\r\n")
        run = run_wine([program, "#:\\DataFiles\\caf*.rec", "Jos\xe9\\terug\\"], cwd=self.work,
                       PVRSIM_DISK=self.disk)
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertIn(b"Copy file: caf\x82.rec (18 Bytes)\r\n", run.stdout)
        with open(os.path.join(folder, "terug", "caf\xe9.rec"), "rb") as f:
            self.assertEqual(f.read(), b"accent in folder\r\n")

    def test_missing_library_and_missing_file(self):
        os.remove(self.path("PVRUSB.DLL"))
        out = self.boxferry("pc\\one.rec", "#:\\DataFiles\\", status=3)
        self.assertEqual(out[0], "Can not find PVRUSB.DLL.")
        # Between PC folders the library is not needed at all.
        out = self.boxferry("pc\\one.rec", "back\\")
        self.assertEqual(out[-2:], ["1 files copied.", ""])
        with open(os.path.join(self.work, "back", "one.rec"), "rb") as f:
            self.assertEqual(f.read(), self.files["one.rec"])
        shutil.copy(os.path.join(WIN_BIN, "PVRUSB.DLL"), self.work)
        out = self.boxferry("pc\\none*.rec", "back\\", status=1)
        self.assertEqual(out[-3:-1], ['File not found: "pc\\none*.rec".', "0 files copied."])


def grabber_ini(base_url, days_dir, total, extra=""):
    text = ("[SETUP]\r\nBaseURL=%s\r\nSingleDayFilePath=%s\r\nTotalEpgFileName=%s\r\nTimezone=+0100\r\n%s"
            "[CHANNEL_ID]\r\nNederland 1=1\r\nRTL 4=rtl4\r\nCaf\xe9 TV=cafe\r\n") % (base_url, days_dir, total, extra)
    return text.encode("cp1252")


class GrabberTest(Case):
    """kavreltoxml.exe and the Linux build against the same guide: the Linux build reads it in
    Windows-1252, the Windows build in UTF-8; titles keep their letters (strict mode off)."""

    def test_total_file_equals_the_linux_build(self):
        if not LINUX_GRABBER or not os.path.exists(LINUX_GRABBER):
            self.fail("KB_LINUX_GRABBER must name the Linux kavreltoxml")
        sites = {"linux": Site(), "windows": Site("--charset", "utf-8")}
        for site in sites.values():
            self.addCleanup(site.stop)
        outputs = {}
        for side in ("linux", "windows"):
            site = sites[side]
            for sub in ("days", "out", "start"):
                os.makedirs(self.path(side, sub))
            if side == "linux":
                days, total = self.path(side, "days") + "/", self.path(side, "out", "Kavrel.xml")
            else:
                days, total = winpath(self.path(side, "days")) + "\\", winpath(self.path(side, "out")) + "\\Kavrel.xml"
            ini = self.path(side, "kavreltoxml.INI")
            with open(ini, "wb") as f:
                f.write(grabber_ini(site.base_url, days, total, "UseStrictCharacters=0\r\n"))
            site.get("/_reset")
            env = dict(KAVREL_PAUSE_SCALE="0")
            if side == "linux":
                run = subprocess.run([LINUX_GRABBER, "--ini", ini], cwd=self.path(side, "start"),
                                     env=dict(os.environ, **env), capture_output=True, timeout=120)
            else:
                run = run_wine([os.path.join(WIN_BIN, "kavreltoxml.exe"), "--ini", winpath(ini)],
                               cwd=self.path(side, "start"), **env)
            self.assertEqual(run.returncode, 0, (side, run.stderr[-2000:]))
            with open(self.path(side, "out", "Kavrel.xml"), "rb") as f:
                outputs[side] = (f.read(), sorted(os.listdir(self.path(side, "days"))))
        self.assertGreater(outputs["linux"][0].count(b"<programme"), 100)
        self.assertEqual(outputs["windows"][1], outputs["linux"][1], "the same day files")
        self.assertEqual(outputs["windows"][0], outputs["linux"][0], "the same total file, byte for byte")


class GrabberPathTest(Case):
    """kavreltoxml.exe in a folder with an accented name, with accented settings, day and total
    file names; every name in the settings file is in the ANSI code page (Windows-1252)."""

    CASES = (
        # (what, where the program lies, settings file name, the --ini option or None)
        ("settings beside the program", "Jos\xe9", "kavreltoxml.INI", None),
        ("settings named with --ini", "plain", "r\xe9glages.ini", "Jos\xe9"),
    )

    def test_settings_log_day_and_total_files_in_accented_folders(self):
        site = Site()
        self.addCleanup(site.stop)
        for what, program_folder, ini_name, ini_folder in self.CASES:
            with self.subTest(what):
                base = self.path(what.replace(" ", "_"))
                folder = os.path.join(base, "Jos\xe9")
                for sub in ("dagen caf\xe9", "gids", "start"):
                    os.makedirs(os.path.join(folder, sub))
                os.makedirs(os.path.join(base, program_folder), exist_ok=True)
                program = os.path.join(base, program_folder, "kavreltoxml.exe")
                shutil.copy(os.path.join(WIN_BIN, "kavreltoxml.exe"), program)
                ini = os.path.join(folder, ini_name)
                with open(ini, "wb") as f:
                    f.write(grabber_ini(site.base_url, winpath(os.path.join(folder, "dagen caf\xe9")) + "\\",
                                        winpath(os.path.join(folder, "gids")) + "\\Kavrel caf\xe9.xml",
                                        "Download_Previous_Number_of_days=0\r\nDownload_Comming_Number_of_days=0\r\n"
                                        "LogConnect=1\r\n"))
                site.get("/_reset")
                args = [program] + (["--ini", winpath(ini)] if ini_folder else [])
                run = run_wine(args, cwd=os.path.join(folder, "start"), KAVREL_PAUSE_SCALE="0")
                self.assertEqual(run.returncode, 0, run.stderr[-2000:])
                with open(os.path.join(folder, "gids", "Kavrel caf\xe9.xml"), "rb") as f:
                    self.assertGreater(f.read().count(b"<programme"), 10)
                self.assertTrue(os.listdir(os.path.join(folder, "dagen caf\xe9")), "the day files")
                with open(os.path.join(folder, "kavreltoxml.log"), "rb") as f:
                    self.assertIn(b"Kavrel_to_xml is gestart", f.read(), "the log beside the settings")


@unittest.skipUnless(DISPLAY, "needs KB_WIN_DISPLAY")  # wintest always sets it
class DesktopTest(Case):
    """The grabber on Wine's desktop: tray icon, menu, Exit, and the UpdateEPG message."""

    # Wine's desktop (and notification area) runs once per server. These tests start a fresh
    # server with its desktop on the X display, so no icon or window of earlier runs is left.
    # The restart returns once the desktop is up, before any timed test starts: the grabber
    # gives Exit only its five seconds of waiting.
    @classmethod
    def setUpClass(cls):
        restart_wine_desktop()

    @classmethod
    def tearDownClass(cls):
        restart_wine_desktop()

    def start_grabber(self, site, extra, scale):
        os.makedirs(self.path("out"))
        ini = self.path("kavreltoxml.INI")
        total = winpath(self.path("out")) + "\\Kavrel.xml"
        with open(ini, "wb") as f:
            f.write(grabber_ini(site.base_url, winpath(self.work) + "\\", total,
                                "Download_Previous_Number_of_days=0\r\nDownload_Comming_Number_of_days=0\r\n" + extra))
        return subprocess.Popen([WINE, os.path.join(WIN_BIN, "kavreltoxml.exe"), "--ini", winpath(ini)],
                                cwd=self.work, env=wine_env(KAVREL_PAUSE_SCALE=scale),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def probe(self, *args):
        run = subprocess.run([WINE, os.path.join(WIN_BIN, "tray_probe.exe")] + list(args), cwd=self.work,
                             env=wine_env(), capture_output=True, timeout=60)
        found = dict(line.split(" ", 1) for line in run.stdout.decode().splitlines() if " " in line)
        return run.returncode, found

    def test_tray_icon_and_menu_then_the_run_ends_by_itself(self):
        site = Site()
        self.addCleanup(site.stop)
        grabber = self.start_grabber(site, "", "1")
        status, found = self.probe("--wait-ms", "20000", "--find-icon", winpath(os.path.join(WIN_BIN, "kavreltoxml.exe")),
                                   "--menu", "--close-menu")
        self.assertEqual(status, 0, found)
        self.assertEqual(found.get("visible"), "0", "the form is never shown")
        self.assertEqual(found.get("icon"), "1", "the notification area knows icon 100 of the form")
        # The notification area draws the program's own small icon (with the generic one, or
        # the large one shrunk, it finds none).
        self.assertEqual(found.get("shown"), "1", found)
        self.assertEqual(found.get("menu"), "1", "a right click opens the popup menu")
        _, err = grabber.communicate(timeout=120)
        self.assertEqual(grabber.returncode, 0, err[-2000:])
        self.assertTrue(os.path.exists(self.path("out", "Kavrel.xml")), "Continue changed nothing")

    def test_exit_before_the_run_fetches_nothing(self):
        site = Site()
        self.addCleanup(site.stop)
        grabber = self.start_grabber(site, "", "1")
        status, found = self.probe("--wait-ms", "20000", "--exit")
        self.assertEqual((status, found.get("icon")), (0, "1"))
        grabber.communicate(timeout=60)
        self.assertEqual(grabber.returncode, 1, "a stopped run installs no total file")
        self.assertFalse(os.path.exists(self.path("out", "Kavrel.xml")))
        self.assertEqual(json.loads(site.get("/_stats"))["listing"], 0)

    def test_exit_during_the_run_ends_it_at_once(self):
        # Every guide page fails, so the run waits 7 s before each of its three retries of each
        # channel (over a minute in all); Exit during such a wait ends the run there.
        site = Site("--status", "500")
        self.addCleanup(site.stop)
        grabber = self.start_grabber(site, "RetriesOnFailedConnection=3\r\n", "1")
        deadline = time.time() + 60
        while json.loads(site.get("/_stats"))["listing"] == 0:
            self.assertLess(time.time(), deadline, "the run did not start")
            time.sleep(0.1)
        status, found = self.probe("--wait-ms", "20000", "--exit")
        asked = time.time()
        self.assertEqual((status, found.get("icon")), (0, "1"), found)
        grabber.communicate(timeout=120)
        self.assertLess(time.time() - asked, 5, "the run ends within a moment of Exit, not after its retries")
        self.assertEqual(grabber.returncode, 1, "a stopped run installs no total file")
        self.assertFalse(os.path.exists(self.path("out", "Kavrel.xml")))

    def test_update_epg_message_reaches_the_window(self):
        site = Site()
        self.addCleanup(site.stop)
        window = subprocess.Popen([WINE, os.path.join(WIN_BIN, "epg_test_window.exe"), "--title", "Kavrel EPG Test",
                                   "--count", "2", "--timeout-ms", "60000"], cwd=self.work,
                                  env=wine_env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(lambda: window.poll() is None and window.kill())
        ready = window.stdout.readline().decode()
        self.assertTrue(ready.startswith("ready"), ready)
        grabber = self.start_grabber(site, "UpdateEPGMessageForm=Kavrel EPG Test\r\nLogConnect=1\r\n", "0")
        _, err = grabber.communicate(timeout=120)
        self.assertEqual(grabber.returncode, 0, err[-2000:])
        window.kill()
        out, _ = window.communicate(timeout=30)
        self.assertEqual(out.decode().splitlines(), ["message 0x845D wparam 1 lparam 1"], "exactly one message")
        with open(self.path("kavreltoxml.log"), "rb") as f:
            self.assertIn(b"UpdateEPG message verzonden naar: Kavrel EPG Test", f.read())


if __name__ == "__main__":
    # Test names on the command line (e.g. BoxferryTest.test_assist_mode_both_ways) run alone.
    unittest.main(verbosity=2)
