"""End-to-end tests of kavreltoxml as an XMLTV grabber: the real program as a process against
the sample guide site on loopback, called with the options media-centre back ends use, and
under the name tv_grab_nl_kavrel with its settings in the user's XDG folder."""

import datetime
import gzip
import os
import subprocess
import unittest
import xml.etree.ElementTree as ElementTree

from grabber_support import BIN, HomeCase, Run, without_progress

CHANNELS = [("Nederland 1", "1"), ("RTL 4", "rtl4"), ("Caf\xe9 TV", "cafe")]
STATIONS = [s for _, s in CHANNELS]


class GrabberXmltvTest(HomeCase):
    def run_env(self, args, env=None, binary=None):
        p = subprocess.run([binary or BIN] + args, cwd=self.path("start"), env=env or self.env(),
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        return Run(p.returncode, p.stdout, p.stderr)

    def grabber_link(self):
        link = self.path("bin", "tv_grab_nl_kavrel")
        if not os.path.lexists(link):
            os.makedirs(os.path.dirname(link), exist_ok=True)
            os.symlink(BIN, link)
        return link

    def days(self, site, first, count):
        today = site.today()
        return [today + datetime.timedelta(days=first + k) for k in range(count)]

    def assert_guide(self, data, site, days):
        """The guide bytes hold exactly the site's programmes of these days, read back by the
        XMLTV reader from npm."""
        guide = self.path("guide.xml")
        with open(guide, "wb") as f:
            f.write(data)
        self.assertTrue(data.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\r\n<tv'), data[:80])
        self.assertTrue(data.endswith(b"</tv>\r\n"))
        # Well-formed XML in the encoding it declares.
        tree = ElementTree.fromstring(data)
        names = {c.get("id"): c.findtext("display-name") for c in tree.iter("channel")}
        self.assertEqual(names, {s: n for n, s in CHANNELS})
        read = self.consumer(guide)
        self.assertEqual(read["channels"], STATIONS)
        got = sorted((p[0], p[1], p[2]) for p in read["programmes"])
        want = sorted(self.expected_set(site, STATIONS, days))
        self.assertGreater(len(want), 0)
        self.assertEqual(got, want)

    def test_description_capabilities_version_and_help_need_no_settings(self):
        link = self.grabber_link()
        for binary in (BIN, link):
            for args, want in ((["--description"], b"Netherlands (Kavrel guide)\n"),
                               (["--capabilities"], b"baseline\n")):
                run = self.run_env(args, binary=binary)
                self.assertEqual((run.status, run.stdout, run.stderr), (0, want, b""), (binary, args))
            run = self.run_env(["--version"], binary=binary)
            self.assertEqual(run.status, 0)
            self.assertRegex(run.stdout, rb"^kavreltoxml \d+\.\d+\.\d+\n$")
            run = self.run_env(["--help"], binary=binary)
            self.assertEqual(run.status, 0)
            self.assertTrue(run.stdout.startswith(b"Usage: kavreltoxml"), run.stdout[:80])
            for option in (b"--days", b"--offset", b"--output", b"--quiet", b"--config-file"):
                self.assertIn(option, run.stdout)
        # Nothing was written anywhere: no log, no state folder.
        self.assertEqual(os.listdir(self.home), [])
        self.assertEqual(os.listdir(self.path("start")), [])

    def test_days_and_offset_give_exactly_those_days_on_stdout(self):
        site = self.site()
        self.write_ini(self.setup_values(site), CHANNELS)
        run = self.run_env(["--config-file", self.ini, "--days", "2", "--offset", "1", "--quiet"])
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(run.stderr, b"")
        self.assert_guide(run.stdout, site, self.days(site, 1, 2))
        # The day files are kept as the settings say; the unattended total file is left alone.
        for day in self.days(site, 1, 2):
            self.assertTrue(os.path.exists(self.path("days", self.day_name(day))), day)
        self.assertFalse(os.path.exists(self.path("days", self.day_name(site.today()))))
        self.assertFalse(os.path.exists(self.total))
        # A second run takes the day files: no listing page is fetched again.
        site.reset()
        again = self.run_env(["--config-file", self.ini, "--days", "2", "--offset", "1"])
        self.assertEqual((again.status, again.stderr), (0, b""))
        self.assertEqual(again.stdout, run.stdout)
        self.assertEqual(site.stats()["listing"], 0)

    def test_gzip_output_decompresses_to_the_same_guide(self):
        site = self.site()
        self.write_ini(self.setup_values(site), CHANNELS)
        plain = self.run_env(["--config-file", self.ini, "--days", "3", "--quiet"])
        self.assertEqual((plain.status, plain.stderr), (0, b""))
        out = self.path("out", "x.xml.gz")
        run = self.run_env(["--config-file", self.ini, "--days", "3", "--output", out, "--quiet"])
        self.assertEqual((run.status, run.stdout, run.stderr), (0, b"", b""))
        with open(out, "rb") as f:
            packed = f.read()
        self.assertEqual(packed[:2], b"\x1f\x8b")
        self.assertEqual(gzip.decompress(packed), plain.stdout)
        self.assert_guide(gzip.decompress(packed), site, self.days(site, 0, 3))
        self.assertEqual(sorted(os.listdir(self.path("out"))), ["x.xml.gz"])

    def test_a_gz_total_file_of_the_unattended_run_is_compressed(self):
        site = self.site()
        self.total = self.path("out", "Kavrel.xml.gz")
        self.write_ini(self.setup_values(site), CHANNELS)
        run = self.run_grabber()
        self.assertEqual(run.status, 0, run.stderr)
        with open(self.total, "rb") as f:
            data = gzip.decompress(f.read())
        self.assertTrue(b"<tv" in data[:200] and data.endswith(b"</tv>\r\n"), data[-20:])
        self.assertGreater(self.programme_lines(data), 0)

    def test_more_days_than_the_site_has_give_those_it_has_a_warning_and_status_1(self):
        site = self.site()
        self.write_ini(self.setup_values(site), CHANNELS)
        run = self.run_env(["--config-file", self.ini, "--days", "9", "--quiet"])
        self.assertEqual(run.status, 1, run.stderr)
        self.assertIn(b"warning: no programmes for the day(s) at offset 7, 8", run.stderr)
        # The site lists up to six days ahead.
        self.assert_guide(run.stdout, site, self.days(site, 0, 7))

    def test_tv_grab_name_with_settings_in_the_xdg_config_folder(self):
        site = self.site()
        config = self.path("config", "kavreltoxml")
        os.makedirs(config)
        self.ini = os.path.join(config, "kavreltoxml.INI")
        self.write_ini(self.setup_values(site, SingleDayFilePath="[CURRENTDIR]/"), CHANNELS)
        env = self.env(XDG_CONFIG_HOME=self.path("config"))
        run = self.run_env(["--days", "1"], env=env, binary=self.grabber_link())
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(without_progress(run.stderr), b"")
        self.assert_guide(run.stdout, site, self.days(site, 0, 1))
        # [CURRENTDIR] is the settings folder (the day file named there); the log and the run
        # lock are in the state folder; no temporary file is left behind.
        names = sorted(os.listdir(config))
        self.assertEqual(names, sorted(["kavreltoxml.INI", self.day_name(site.today())]))
        state = os.path.join(self.home, ".local", "state", "kavreltoxml")
        self.assertEqual(sorted(os.listdir(state)), ["kavreltoxml.INI.lock", "kavreltoxml.log"])
        # Without any settings a grabber says where it looked and fails.
        run = self.run_env(["--days", "1"], binary=self.grabber_link())
        self.assertEqual((run.status, run.stdout), (2, b""))
        self.assertIn(b"no settings file", run.stderr)
        self.assertIn(os.path.join(self.home, ".config", "kavreltoxml", "kavreltoxml.INI").encode(), run.stderr)

    def test_settings_in_the_config_folder_keep_only_settings_there(self):
        # An unattended run with the example's places: day files in the cache folder, the total
        # file in the data folder, log and lock in the state folder, each named after the
        # settings file. The log and a day file an earlier version left beside the settings move
        # there on the first run, each named in the log.
        site = self.site()
        config = os.path.join(self.home, ".config", "kavreltoxml")
        os.makedirs(config)
        self.ini = os.path.join(config, "kavreltoxml.INI")
        values = self.setup_values(site)
        del values["SingleDayFilePath"], values["TotalEpgFileName"]
        self.write_ini(values, CHANNELS)
        # Dated before the run's range, so the run itself leaves it alone.
        old_day = "kavreltoxml.INI-" + self.day_name(site.today() - datetime.timedelta(days=5))
        with open(os.path.join(config, old_day), "wb") as f:
            f.write(b"an earlier day file\r\n")
        with open(os.path.join(config, "kavreltoxml.log"), "wb") as f:
            f.write(b"1-12-2026 6:00 an earlier run\r\n")
        run = self.run_env([], env=self.env())
        self.assertEqual(run.status, 0, run.stderr)

        cache = os.path.join(self.home, ".cache", "kavreltoxml")
        data = os.path.join(self.home, ".local", "share", "kavreltoxml")
        state = os.path.join(self.home, ".local", "state", "kavreltoxml")
        self.assertEqual(os.listdir(config), ["kavreltoxml.INI"])
        self.assertEqual(os.listdir(data), ["kavreltoxml.xml"])
        self.assertEqual(sorted(os.listdir(state)), ["kavreltoxml.INI.lock", "kavreltoxml.log"])
        days = sorted(os.listdir(cache))
        self.assertIn(old_day, days)
        self.assertIn("kavreltoxml.INI-" + self.day_name(site.today()), days)
        self.assertTrue(all(name.startswith("kavreltoxml.INI-Kavrel_") for name in days), days)
        with open(os.path.join(data, "kavreltoxml.xml"), "rb") as f:
            self.assertIn(b"<programme", f.read())
        with open(os.path.join(state, "kavreltoxml.log"), "rb") as f:
            log = f.read().decode("cp1252")
        self.assertTrue(log.startswith("1-12-2026 6:00 an earlier run\r\n"), log)
        for old, new in ((os.path.join(config, "kavreltoxml.log"), os.path.join(state, "kavreltoxml.log")),
                         (os.path.join(config, old_day), os.path.join(cache, old_day))):
            self.assertIn("Bestand verplaatst: %s naar %s\r\n" % (old, new), log)

    def test_list_channels_prints_one_channel_element_per_configured_channel(self):
        config = os.path.join(self.home, ".config", "kavreltoxml")
        os.makedirs(config)
        self.ini = os.path.join(config, "kavreltoxml.INI")
        self.write_ini(self.setup_values(None, UseXMLTVIds="1"), CHANNELS)
        run = self.run_env(["--list-channels"], binary=self.grabber_link())
        self.assertEqual((run.status, run.stderr), (0, b""))
        self.assertTrue(run.stdout.startswith(b'<?xml version="1.0" encoding="UTF-8"?>'), run.stdout[:60])
        root = ElementTree.fromstring(run.stdout)
        self.assertEqual(root.tag, "tv")
        self.assertEqual([(c.get("id"), c.findtext("display-name")) for c in root],
                         [(station + ".127.0.0.1", name) for name, station in CHANNELS])
        # Listing writes no file: no log, no lock, no day file.
        written = [os.path.join(folder, name) for folder, _, names in os.walk(self.home) for name in names]
        self.assertEqual(written, [self.ini])
        # Without settings it names where it looked.
        os.remove(self.ini)
        run = self.run_env(["--list-channels"])
        self.assertEqual((run.status, run.stdout), (2, b""))
        self.assertIn(b"no settings file", run.stderr)

    def test_wrong_grabber_options_are_refused(self):
        for args in (["--days", "0"], ["--offset", "x"], ["--output"], ["--frobnicate"]):
            run = self.run_env(args)
            self.assertEqual(run.status, 2, args)
            self.assertEqual(run.stdout, b"", args)
            self.assertNotEqual(run.stderr, b"", args)


if __name__ == "__main__":
    unittest.main()
