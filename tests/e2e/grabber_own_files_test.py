"""End-to-end tests of kavreltoxml and its own files and the files it writes: guide targets that
name a file of the run, the protection of a replaced guide, a missing settings file or day
folder, closed and broken standard streams."""

import os
import shutil
import signal
import subprocess
import time
import unittest
import urllib.parse

from grabber_support import BIN, GrabberCase

ONE = [("Nederland 1", "1")]


class OwnFilesTest(GrabberCase):
    def grab_args(self, output):
        return ["--config-file", self.ini, "--days", "1", "--quiet", "--output", output]

    def test_output_onto_the_settings_file_or_the_log_is_refused(self):
        site = self.site()
        self.write_ini(self.setup_values(site), ONE)
        with open(self.ini, "rb") as f:
            settings = f.read()
        with open(self.log, "wb") as f:
            f.write(b"")
        for target, what in ((self.ini, b"is the settings file"), (self.log, b"is the run log"),
                             (self.path("out", "..", "kavreltoxml.INI"), b"is the settings file")):
            with self.subTest(target=target):
                run = self.run_grabber(self.grab_args(target))
                self.assertEqual(run.status, 2, run.stderr)
                self.assertIn(b"--output " + target.encode() + b" " + what, run.stderr)
                self.assertEqual(self.read("kavreltoxml.INI"), settings)
        self.assertEqual(site.stats()["listing"], 0)
        self.assertNotIn(b"<programme", self.read("kavreltoxml.log"))

    def test_a_total_file_that_is_the_settings_file_is_refused(self):
        site = self.site()
        self.write_ini(self.setup_values(site, TotalEpgFileName="[CURRENTDIR]/kavreltoxml.INI"), ONE)
        with open(self.ini, "rb") as f:
            settings = f.read()
        run = self.run_grabber()
        self.assertEqual(run.status, 2, run.stderr)
        self.assertIn(b"TotalEpgFileName", run.stderr)
        self.assertIn(b"is the settings file", run.stderr)
        self.assertEqual(self.read("kavreltoxml.INI"), settings)
        self.assertEqual(site.stats()["listing"], 0)


    def own_leftovers(self):
        """Files of a run left in the work folder: temporary totals and neighbour files."""
        names = []
        for folder, _, files in os.walk(self.work):
            names += [n for n in files if n.startswith("Kavrel_temp") or ".kavrel-new-" in n]
        return names

    def run_closed(self, args, closed):
        """The program with the standard streams of `closed` (">&-", "2>&-") closed by a shell."""
        env = dict(os.environ, KAVREL_PAUSE_SCALE="0")
        p = subprocess.run(["sh", "-c", 'exec "$@" ' + closed, "sh", BIN] + args, cwd=self.path("start"), env=env,
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        return p

    def test_a_guide_to_a_closed_standard_output_is_an_error(self):
        site = self.site()
        self.write_ini(self.setup_values(site), ONE)
        p = self.run_closed(["--config-file", self.ini, "--days", "1"], ">&-")
        self.assertEqual(p.returncode, 2, p.stderr)
        self.assertIn(b"standard output is closed", p.stderr)
        self.assertEqual(site.stats()["listing"], 0)
        for name in os.listdir(self.work):
            if os.path.isfile(self.path(name)) and name != "kavreltoxml.INI":
                self.assertNotIn(b"<programme", self.read(name), name)

    def test_closed_streams_never_become_a_file_of_the_run(self):
        site = self.site()
        self.write_ini(self.setup_values(site, Download_Comming_Number_of_days=1, MinimumProgsPerChannelPerDay=1,
                                         ReusePreviousFiles=0), ONE)
        for closed in (">&-", "2>&-", ">&- 2>&-", "<&-"):
            with self.subTest(closed=closed):
                # One failed request: its cause is a line on the error stream.
                site.get("/_mode?fail_first=1")
                p = self.run_closed(["--ini", self.ini], closed)
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertGreater(self.programme_lines(self.read()), 0)
                for name in os.listdir(self.work):
                    if os.path.isfile(self.path(name)) and name != "kavreltoxml.log":
                        self.assertNotIn(b"kavreltoxml:", self.read(name), name)
                        self.assertNotIn(b"<programme", self.read(name), name)
                self.assertEqual(self.own_leftovers(), [])

    def test_a_reader_that_goes_away_gives_broken_pipe_and_status_two(self):
        site = self.site()
        channels = [("Kanaal %d" % i, str(i)) for i in range(1, 31)]
        self.write_ini(self.setup_values(site), channels)
        p = subprocess.Popen([BIN, "--config-file", self.ini, "--days", "2"], cwd=self.path("start"),
                             env=dict(os.environ, KAVREL_PAUSE_SCALE="0"), stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        head = p.stdout.read(100)
        p.stdout.close()  # as `| head -c 100` does
        err = p.stderr.read()
        p.stderr.close()
        p.wait(120)
        self.assertEqual(len(head), 100)
        self.assertEqual(p.returncode, 2, err)
        self.assertIn(b"Broken pipe", err)
        self.assertEqual(self.own_leftovers(), [])

    def test_a_replaced_guide_keeps_its_mode_and_a_read_only_one_is_refused(self):
        site = self.site()
        self.write_ini(self.setup_values(site, Download_Comming_Number_of_days=1, MinimumProgsPerChannelPerDay=1), ONE)
        output = self.path("out", "guide.xml")
        for mode in (0o600, 0o640):
            with self.subTest(mode=oct(mode)):
                for target, args in ((output, self.grab_args(output)), (self.total, None)):
                    with open(target, "wb") as f:
                        f.write(b"old")
                    os.chmod(target, mode)
                    run = self.run_grabber(args)
                    self.assertEqual(run.status, 0, run.stderr)
                    self.assertGreater(self.programme_lines(self.read(target)), 0)
                    self.assertEqual(os.stat(target).st_mode & 0o7777, mode)
        for target, args, status in ((output, self.grab_args(output), 2), (self.total, None, 1)):
            with self.subTest(target=target):
                os.chmod(target, 0o644)
                with open(target, "wb") as f:
                    f.write(b"read-only")
                os.chmod(target, 0o444)
                run = self.run_grabber(args)
                self.assertEqual(run.status, status, run.stderr)
                self.assertIn(b"may not be written", run.stderr)
                self.assertEqual(self.read(target), b"read-only")
                os.chmod(target, 0o644)
        self.assertEqual(self.own_leftovers(), [])


    def test_a_missing_day_folder_is_named_once(self):
        site = self.site()
        missing = self.path("geen", "dagen") + "/"
        self.write_ini(self.setup_values(site, SingleDayFilePath=missing, Download_Comming_Number_of_days=2,
                                         MinimumProgsPerChannelPerDay=1), ONE)
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        line = b"kavreltoxml: the day folder " + missing.encode() + b" (SingleDayFilePath) does not exist; no day " \
               b"file is saved\n"
        self.assertEqual(run.stderr.count(b"day folder"), 1, run.stderr)
        self.assertIn(line, run.stderr)
        self.assertGreater(self.programme_lines(self.read()), 0)

    def test_a_run_log_that_cannot_be_written_names_the_systems_cause(self):
        self.write_ini(self.setup_values(None), ONE)
        os.makedirs(self.log)  # a folder where the log file should be
        run = self.run_grabber()
        self.assertEqual(run.status, 2, run.stderr)
        self.assertIn(b"cannot open the log file " + self.log.encode() + b": Is a directory\n", run.stderr)

    def test_an_unattended_run_without_settings_says_where_it_looked_and_writes_nothing(self):
        folder = self.path("prog")
        os.makedirs(folder)
        binary = os.path.join(folder, "kavreltoxml")
        shutil.copy2(BIN, binary)
        env = dict(os.environ, KAVREL_PAUSE_SCALE="0", HOME=self.path("home"), XDG_CONFIG_HOME="",
                   XDG_STATE_HOME="")
        p = subprocess.run([binary], cwd=self.path("start"), env=env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(p.returncode, 2, p.stderr)
        self.assertIn(b"no settings file (looked for " + os.path.join(folder, "kavreltoxml.INI").encode(), p.stderr)
        self.assertEqual(os.listdir(folder), ["kavreltoxml"])
        self.assertEqual(os.listdir(self.path("start")), [])
        self.assertFalse(os.path.exists(self.path("home")))


    def test_station_keys_with_a_blank_an_ampersand_or_a_hash_fetch_their_own_station(self):
        site = self.site()
        channels = [("RTL 4", "rtl 4"), ("A en B", "a&b"), ("X", "x#y")]
        self.write_ini(self.setup_values(site, Download_Comming_Number_of_days=0, MinimumProgsPerChannelPerDay=1),
                       channels)
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        # One request per station, each with the whole key as its value.
        self.assertEqual(site.stats()["listing_by_station"], {"rtl%204": 1, "a%26b": 1, "x%23y": 1})
        total = self.read()
        today = site.today()
        for key, written in (("rtl 4", b"rtl 4"), ("a&b", b"a&amp;b"), ("x#y", b"x#y")):
            self.assertIn(b'<channel id="' + written + b'">', total)
            # The programmes of that station, not of "a" or "x".
            want = len(site.expected(urllib.parse.quote(key, safe=""), today))
            self.assertGreater(want, 0)
            self.assertEqual(total.count(b'channel="' + written + b'"'), want, key)

    def test_two_channel_lines_with_one_station_key_are_a_settings_error(self):
        site = self.site()
        self.write_ini(self.setup_values(site), [("Een", "1"), ("Twee", "2"), ("Een bis", "1")])
        run = self.run_grabber()
        self.assertEqual(run.status, 2, run.stderr)
        self.assertIn(b'the channel lines "Een=1" and "Een bis=1" in section CHANNEL_ID have the same station key',
                      run.stderr)
        self.assertEqual(site.stats()["listing"], 0)


if __name__ == "__main__":
    unittest.main()
